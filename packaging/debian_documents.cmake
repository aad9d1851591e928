# Run by CPack on the staging tree of the Debian package, before it is
# packed, for what Debian's policy asks of a package and `cmake --install`
# has no use for: the manual pages and the README compressed (gzip -9
# without a name or a time stamp), and the changelog that every package
# carries, made from the version and the maintainer of the package (its
# date is when the package was made, or SOURCE_DATE_EPOCH). The staging
# tree is CPack's own: the files of `cmake --install` are not touched.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

set(DORMEK_VERSION "${CPACK_PACKAGE_VERSION}")
set(DORMEK_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
string(TIMESTAMP DORMEK_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CPACK_DORMEK_PACKAGING_DIR}/changelog.in" "${doc}/changelog" @ONLY)

file(GLOB_RECURSE documents "${root}/share/man/*")
list(APPEND documents "${doc}/README.md" "${doc}/changelog")
foreach(document IN LISTS documents)
  if(NOT document MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9n "${document}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip -9n ${document}: ${status}")
    endif()
  endif()
endforeach()

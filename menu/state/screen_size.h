// The size of the screen every part of the menu program lays out its windows
// on: 25 rows of 80 columns of character cells. It sits on the bottom floor
// because the start-up state sizes its screen save buffer by it as well as
// the screen toolkit (menu/screen/video.h) does; where the width of the mode
// in use matters (40 columns), the toolkit takes it from
// screen_state.columns instead.
#pragma once

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCells = kScreenColumns * kScreenRows;  // 2000
static_assert(kScreenCells == 2000);

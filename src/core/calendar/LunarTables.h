#pragma once
// The two data tables of the lunar calendar (values in LunarTables.cpp).

namespace qmp::lunar {
// Table A, one integer per lunar year 1921..2020 (read by DispCDate).
inline constexpr int kTableAFirstYear = 1921;
inline constexpr int kTableACount = 100;
extern const int kTableA[kTableACount];

// Table B, one text of comma-separated 7-hex-digit entries for the lunar years
// 1899..2100 (read by CLunarText).
inline constexpr int kTableBFirstYear = 1899;
inline constexpr int kTableBCount = 202;
extern const char kTableB[];
}

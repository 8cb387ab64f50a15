/*
 * Maps x values to pixel columns and reduces each run of points in one column to its lowest and
 * highest; a column is given out only when a point of another arrives, so the last one needs
 * Flush.
 */
#include "tools/logplot/pixel_columns.h"

#include <algorithm>
#include <cmath>

namespace logplot {

int PixelColumn(double x, double low, double high) {
  const double at = (x - low) / (high - low) * (kPixelColumns - 1);
  // The 1e-9 lifts a position that rounding left just short, such as 449.9999999999, into column
  // 450. The clamp puts points beyond the axis on its first or last column.
  return std::clamp(static_cast<int>(std::floor(at + 1e-9)), 0, kPixelColumns - 1);
}

void ColumnThinner::Add(const ThinPoint& p, std::vector<ThinPoint>& kept) {
  const int column = PixelColumn(p.x, low_, high_);
  if (open_ && column != column_) Flush(kept);
  if (!open_) {
    open_ = true;
    column_ = column;
    lo_ = hi_ = p;
    return;
  }
  // Strict comparisons keep the earliest of equal values.
  if (p.y < lo_.y) lo_ = p;
  if (p.y > hi_.y) hi_ = p;
}

void ColumnThinner::Flush(std::vector<ThinPoint>& kept) {
  if (!open_) return;
  open_ = false;
  const bool loFirst = lo_.id < hi_.id;
  kept.push_back(loFirst ? lo_ : hi_);
  // When one point is both minimum and maximum it is kept once.
  if (lo_.id != hi_.id) kept.push_back(loFirst ? hi_ : lo_);
}

}  // namespace logplot

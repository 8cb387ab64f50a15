#pragma once
#include <cstddef>
#include <vector>

// Thinning to the chart's pixel columns: of the points that fall on one pixel column one
// after the other, the minimum and the maximum stay, in the order they came.
namespace logplot {

constexpr int kPixelColumns = 900;  // of a panel's plot area

// The pixel column of x on an axis from low to high.
int PixelColumn(double x, double low, double high);

struct ThinPoint {
  double x = 0, y = 0;
  size_t id = 0;  // the caller's index of the point
};

class ColumnThinner {
 public:
  ColumnThinner(double low, double high) : low_(low), high_(high) {}
  // Takes the next point; a pixel column it ends goes to `kept`.
  void Add(const ThinPoint& p, std::vector<ThinPoint>& kept);
  // Ends the points so far (at an outage, and at the end).
  void Flush(std::vector<ThinPoint>& kept);

 private:
  double low_, high_;
  bool open_ = false;
  int column_ = 0;
  ThinPoint lo_, hi_;
};

}  // namespace logplot

/*
 * Decodes the animation file into an Animation and turns it into pixels. ani_Read takes the header
 * through a block Reader and checks the three counts. ReadPoints then stores the divided keyframe
 * coordinates and their differences, and ReadPolygons collects the corner lists with their end
 * offsets. ani_Morph fills current, which ani_Draw reads for every corner, so a morph must follow
 * a successful read and come before any draw.
 */
#include "plugins/image/animation.h"

#include <array>

#include "core/numbers.h"

namespace {

constexpr size_t kBlock = 4096;  // 16-bit numbers read at a time

// Signed 16-bit little-endian numbers from a stream, in blocks; false once the stream has fewer
// than asked for.
class Reader {
 public:
  explicit Reader(std::FILE* file) : file_(file) {}

  // Refills only once every number it holds has been handed out. The low byte comes first, so the
  // bytes FE FF read as -2.
  bool Read(int16_t& value) {
    if (at_ == held_ && !Fill()) return false;
    value = int16_t(uint16_t(bytes_[2 * at_] | bytes_[2 * at_ + 1] << 8));
    at_++;
    return true;
  }

 private:
  bool Fill() {
    size_t got = std::fread(bytes_.data(), 1, bytes_.size(), file_);
    // An odd byte left at the end of the stream is dropped, since only whole numbers count.
    held_ = got / 2;
    at_ = 0;
    return held_ > 0;
  }

  std::FILE* file_;
  std::array<uint8_t, 2 * kBlock> bytes_{};
  size_t held_ = 0, at_ = 0;
};

constexpr const char* kShort = "is shorter than its counts";

// A keyframe coordinate divided at load: truncated toward zero and kept to 16 bits (a quotient no
// 32-bit integer holds, such as one by 0, becomes 0).
int16_t Divide(int16_t value, float divisor) { return int16_t(num_Trunc(float(value) / divisor)); }

// Points: F x values, then F y values each, read in file order and stored keyframe by keyframe so
// that a morph reads one keyframe's row at a time. Memory grows only with what the file holds.
bool ReadPoints(Reader& reader, float xs, float ys, Animation& animation) {
  size_t frames = size_t(animation.frames), points = size_t(animation.points);
  std::vector<int16_t> raw;
  int16_t value;
  // Every number is read before any table is sized, so a header with huge counts fails on a short
  // file instead of allocating up front. With N = 1 nothing is read.
  for (size_t i = 0; i < (points - 1) * frames * 2; i++) {
    if (!reader.Read(value)) return false;
    raw.push_back(value);
  }
  animation.x.assign(frames * points, 0);
  animation.y.assign(frames * points, 0);
  for (size_t p = 1; p < points; p++) {
    // Point p's run is 2F numbers: x for keyframes 0 .. F-1, then y. Keyframe 0 is skipped, so
    // with F = 3 the run x0 x1 x2 y0 y1 y2 stores x1 and x2 in rows 1 and 2.
    const int16_t* values = &raw[(p - 1) * frames * 2];
    for (size_t k = 1; k < frames; k++) {
      animation.x[k * points + p] = Divide(values[k], xs);
      animation.y[k * points + p] = Divide(values[frames + k], ys);
    }
  }
  animation.dx.assign(frames * points, 0.f);
  animation.dy.assign(frames * points, 0.f);
  // Differences stop at keyframe F-2, so row F-1 keeps dx 0, and a morph at frame F-2 lands
  // exactly on the last keyframe.
  for (size_t k = 1; k + 1 < frames; k++)
    for (size_t p = 1; p < points; p++) {
      animation.dx[k * points + p] = float(animation.x[(k + 1) * points + p] - animation.x[k * points + p]);
      animation.dy[k * points + p] = float(animation.y[(k + 1) * points + p] - animation.y[k * points + p]);
    }
  animation.current.assign(points, {});
  return true;
}

std::optional<std::string> ReadPolygons(Reader& reader, int32_t polygons, Animation& animation) {
  for (int32_t i = 1; i < polygons; i++) {
    int16_t count;
    if (!reader.Read(count)) return kShort;
    // A count above fill_MaxCorners would not fit the fixed corner array that ani_Draw fills.
    if (count < 0 || size_t(count) > fill_MaxCorners)
      return "has a polygon of " + std::to_string(count) + " corners (at most 100)";
    for (int16_t c = 0; c < count; c++) {
      int16_t point;
      if (!reader.Read(point)) return kShort;
      // Point 0 is unused, so only 1 .. N-1 may index current.
      if (point < 1 || point >= animation.points)
        return "has a corner at point " + std::to_string(point) + " (points are 1 to " +
               std::to_string(animation.points - 1) + ")";
      animation.corners.push_back(point);
    }
    // The running end offset lets ani_Draw slice corners without storing a count per polygon.
    animation.polygonEnds.push_back(animation.corners.size());
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ani_Read(std::FILE* file, float xs, float ys, Animation& animation) {
  Reader reader(file);
  int16_t frames, points, polygons;
  if (!reader.Read(frames) || !reader.Read(points) || !reader.Read(polygons)) return kShort;
  if (frames < 2) return "has " + std::to_string(frames) + " frame slots (at least 2)";
  if (points < 1) return "has " + std::to_string(points) + " point slots (at least 1)";
  if (polygons < 1) return "has " + std::to_string(polygons) + " polygon slots (at least 1)";
  // The animation is reset only after the header passes, so a refused header leaves it as it was.
  animation = {};
  animation.frames = frames;
  animation.points = points;
  if (!ReadPoints(reader, xs, ys, animation)) return kShort;
  return ReadPolygons(reader, polygons, animation);
}

void ani_Morph(Animation& animation, float frame, float xOffset, float yOffset) {
  float last = float(animation.frames - 2);
  // Clamps to 0 .. F-2, and a NaN fails the comparison and takes F-2. With F = 4 and frame 1.25:
  // whole 1, u 0.25, keyframe 2, x = offset + x[2] + 0.25 * (x[3] - x[2]).
  float e = frame <= last ? frame : last;
  if (e < 0) e = 0;
  auto whole = int32_t(e);
  float u = e - float(whole);
  size_t points = size_t(animation.points), row = size_t(whole + 1) * points;
  for (size_t p = 1; p < points; p++) {
    float x = xOffset + float(animation.x[row + p]) + u * animation.dx[row + p];
    float y = yOffset + float(animation.y[row + p]) + u * animation.dy[row + p];
    animation.current[p] = {int16_t(num_Trunc(x)), int16_t(num_Trunc(y))};
  }
}

void ani_Draw(const Animation& animation, Bitmap& target, int32_t line, int32_t fill) {
  std::array<FillPoint, fill_MaxCorners> corners;
  size_t begin = 0;
  for (size_t end : animation.polygonEnds) {
    size_t n = end - begin;
    // Each point number was checked at read time to lie in 1 .. N-1.
    for (size_t i = 0; i < n; i++) corners[i] = animation.current[size_t(animation.corners[begin + i])];
    begin = end;
    fill_Polygon(target, {corners.data(), n}, fill);
    if (line == 0) continue;  // adds nothing
    // The modulo closes the outline from the last corner back to the first.
    for (size_t i = 0; i < n; i++) fill_Outline(target, corners[i], corners[(i + 1) % n], line);
  }
}

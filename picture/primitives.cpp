// Picture nodes, their pool and release, and drawing through a painter.
#include "picture/primitives.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "core/numbers.h"
#include "picture/error.h"

// Rows are taken from a and columns from b. With row vectors, a point transformed by a * b goes
// through a first and then through b, which is why Transformed puts its local matrix on the left.
Matrix3 mg_MatMul(const Matrix3& a, const Matrix3& b) {
  Matrix3 r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
  return r;
}

// A negative count means no limit and is never changed. A count of n allows exactly n spends: the
// spend after the count reaches zero raises the error before anything is decremented.
void mg_Budget::Spend() {
  if (steps < 0) return;
  if (steps == 0) mg_Error("script ran out of steps\n");
  steps--;
}

// ---- References and the pool -----------------------------------------------------------------

PicturePtr& PicturePtr::operator=(PicturePtr&& other) noexcept {
  // The incoming node is taken before the old one is released. Releasing may destroy a whole tree,
  // and this object already holds its new value by then. The self-move check keeps a node from
  // being released while it is still held.
  if (this != &other) {
    Picture* old = picture_;
    picture_ = other.picture_;
    other.picture_ = nullptr;
    if (old) mg_Release(old);
  }
  return *this;
}

PicturePtr::~PicturePtr() {
  if (picture_) mg_Release(picture_);
}

// The count is raised before the second owner is made, so both references must be released before
// the node goes. Sharing none gives none.
PicturePtr PicturePtr::Share() const {
  if (picture_) picture_->refs_++;
  return PicturePtr(picture_);
}

// Nodes whose count reaches zero are chained through pending_ rather than recursed into. Example:
// releasing a Connect whose children have counts 1 and 2 queues the first child and leaves the
// second at 1.
void mg_Release(Picture* picture) {
  if (!picture || --picture->refs_ > 0) return;
  // A null pending_ on the first node ends the chain, so the loop stops once every queued node is
  // freed.
  picture->pending_ = nullptr;
  for (Picture* waiting = picture; waiting;) {
    Picture* node = waiting;
    waiting = node->pending_;
    std::array<Picture*, 2> children;
    node->TakeChildren(children);
    for (Picture* child : children) {
      if (child && --child->refs_ == 0) {
        child->pending_ = waiting;
        waiting = child;
      }
    }
    // The pool pointer is read before the destructor runs, because the node's fields are no longer
    // valid afterwards.
    PicturePool* pool = node->pool_;
    node->~Picture();
    pool->Give(node);
  }
}

void* PicturePool::Take() {
  // A step is spent for every node made, even when a free block is already waiting.
  budget_.Spend();
  if (!free_) {
    // A new chunk is made only when the free list is empty. Its 256 blocks are pushed one by one,
    // so the chunk's last block is handed out first. Chunks are never freed.
    chunks_.push_back(std::make_unique<Block[]>(kChunkBlocks));
    Block* chunk = chunks_.back().get();
    for (size_t i = 0; i < kChunkBlocks; i++) {
      chunk[i].next = free_;
      free_ = &chunk[i];
    }
  }
  Block* block = free_;
  free_ = block->next;
  return block;
}

// The block goes to the head of the free list, so the most recently released block is the next one
// taken.
void PicturePool::Give(void* block) {
  Block* given = static_cast<Block*>(block);
  given->next = free_;
  free_ = given;
}

std::string mg_Dump(const Picture* picture) { return picture ? picture->Dump() : "none"; }

namespace {

std::string Text(Vertex2 v) {
  char text[40];
  // %.9g prints enough digits to read the same float back, and the buffer fits two of them with
  // the comma.
  std::snprintf(text, sizeof text, "%.9g,%.9g", double(v.x), double(v.y));
  return text;
}

std::string Text(float value) {
  char text[20];
  std::snprintf(text, sizeof text, "%.9g", double(value));
  return text;
}

// The colour of triangles and ellipses: the low byte of the colour's magnitude in each of the
// three low bytes.
int32_t AreaColour(int32_t colour) {
  // The magnitude is taken in unsigned arithmetic, so the most negative int32 does not overflow.
  // Multiplying by 0x010101 copies the low byte into the three low bytes. Example: -5 gives 5,
  // which gives 0x050505.
  uint32_t magnitude = colour < 0 ? 0u - uint32_t(colour) : uint32_t(colour);
  return int32_t((magnitude & 0xFF) * 65793u);
}

// ---- Primitives -------------------------------------------------------------------------------

class Face final : public Picture {
 public:
  Face(Vertex2 a, Vertex2 b, Vertex2 c) : corners_{a, b, c} {}
  void draw(const Matrix3& m, DrawList&, const mg_Painter& painter) const override {
    painter.face(m.Apply(corners_[0]), m.Apply(corners_[1]), m.Apply(corners_[2]), AreaColour(painter.colour));
  }
  std::string Dump() const override {
    return "(face " + Text(corners_[0]) + " " + Text(corners_[1]) + " " + Text(corners_[2]) + ")";
  }

 private:
  Vertex2 corners_[3];
};

class Line final : public Picture {
 public:
  Line(Vertex2 a, Vertex2 b) : ends_{a, b} {}
  void draw(const Matrix3& m, DrawList&, const mg_Painter& painter) const override {
    painter.line(m.Apply(ends_[0]), m.Apply(ends_[1]), painter.colour);
  }
  std::string Dump() const override { return "(line " + Text(ends_[0]) + " " + Text(ends_[1]) + ")"; }

 private:
  Vertex2 ends_[2];
};

// An ellipse about the origin with the radii of its size: centre (0, 0), x-axis point (rx, 0),
// y-axis point (0, ry). Drawn axis-aligned, the radii being the transformed axes' lengths.
class Elipse final : public Picture {
 public:
  explicit Elipse(Vertex2 size) : size_(size) {}
  void draw(const Matrix3& m, DrawList&, const mg_Painter& painter) const override {
    Vertex2 centre = m.Apply({0, 0});
    int32_t rx = Radius(centre, m.Apply({size_.x, 0}));
    int32_t ry = Radius(centre, m.Apply({0, size_.y}));
    // Radii are truncated, so an axis length of 1.9 becomes 1. Ellipses that thin are not painted
    // at all.
    if (rx <= 1 || ry <= 1) return;
    painter.ellipse(centre, rx, ry, AreaColour(painter.colour));
  }
  std::string Dump() const override { return "(ellipse " + Text(size_) + ")"; }

 private:
  // The radius is the distance from the transformed centre to a transformed axis point. A rotation
  // therefore keeps both radii, but the ellipse is still drawn axis-aligned.
  static int32_t Radius(Vertex2 centre, Vertex2 axis) {
    float dx = axis.x - centre.x, dy = axis.y - centre.y;
    return num_Trunc(std::sqrt(dx * dx + dy * dy));
  }
  Vertex2 size_;
};

// ---- Structural nodes -------------------------------------------------------------------------

class Connect final : public Picture {
 public:
  Connect(PicturePtr first, PicturePtr second) : first_(first.release()), second_(second.release()) {}
  void draw(const Matrix3& m, DrawList& list, const mg_Painter&) const override {
    // The list is popped from its back, so pushing second first makes first draw before second.
    if (second_) list.push_back({second_, m});
    if (first_) list.push_back({first_, m});
  }
  std::string Dump() const override { return "(+ " + mg_Dump(first_) + " " + mg_Dump(second_) + ")"; }

 protected:
  void TakeChildren(std::array<Picture*, 2>& children) override {
    children = {first_, second_};
    // The references are handed over and the fields cleared, so the node owns nothing when
    // mg_Release destroys it.
    first_ = second_ = nullptr;
  }

 private:
  Picture* first_;  // owned references
  Picture* second_;
};

// A node with one child drawn with its own transform L in front: L * m.
class Transformed : public Picture {
 public:
  explicit Transformed(PicturePtr child) : child_(child.release()) {}
  void draw(const Matrix3& m, DrawList& list, const mg_Painter&) const override {
    // Local() * m applies the node's own transform before every transform of its ancestors.
    if (child_) list.push_back({child_, mg_MatMul(Local(), m)});
  }

 protected:
  virtual Matrix3 Local() const = 0;
  std::string ChildText() const { return mg_Dump(child_); }
  void TakeChildren(std::array<Picture*, 2>& children) override {
    children = {child_, nullptr};
    child_ = nullptr;
  }

 private:
  Picture* child_;  // an owned reference
};

class Translate final : public Transformed {
 public:
  Translate(PicturePtr child, Vertex2 offset) : Transformed(std::move(child)), offset_(offset) {}
  std::string Dump() const override { return "(move " + ChildText() + " " + Text(offset_) + ")"; }

 protected:
  Matrix3 Local() const override {
    Matrix3 l;
    // Apply adds row 2, so the offset goes in m20 and m21.
    l.m[2][0] = offset_.x;
    l.m[2][1] = offset_.y;
    return l;
  }

 private:
  Vertex2 offset_;
};

class Scale final : public Transformed {
 public:
  Scale(PicturePtr child, Vertex2 factors) : Transformed(std::move(child)), factors_(factors) {}
  std::string Dump() const override { return "(scale " + ChildText() + " " + Text(factors_) + ")"; }

 protected:
  Matrix3 Local() const override {
    Matrix3 l;
    l.m[0][0] = factors_.x;
    l.m[1][1] = factors_.y;
    return l;
  }

 private:
  Vertex2 factors_;
};

class Rotate final : public Transformed {
 public:
  Rotate(PicturePtr child, float degrees) : Transformed(std::move(child)), degrees_(degrees) {}
  std::string Dump() const override { return "(turn " + ChildText() + " " + Text(degrees_) + ")"; }

 protected:
  Matrix3 Local() const override {
    // The angle is converted and its cosine and sine taken in double, then narrowed to float. In
    // row form (1, 0) becomes (c, s). At 90 degrees this is about (0, 1), a turn from x toward the
    // downward y axis.
    double a = degrees_ * mg_DegreesToRadians;
    auto c = float(std::cos(a)), s = float(std::sin(a));
    Matrix3 l;
    l.m[0][0] = c, l.m[0][1] = s;
    l.m[1][0] = -s, l.m[1][1] = c;
    return l;
  }

 private:
  float degrees_;
};

}  // namespace

// Each factory takes one pool block, and so spends one step.
PicturePtr mg_Face(PicturePool& pool, Vertex2 a, Vertex2 b, Vertex2 c) { return mg_Make<Face>(pool, a, b, c); }
PicturePtr mg_Line(PicturePool& pool, Vertex2 a, Vertex2 b) { return mg_Make<Line>(pool, a, b); }
PicturePtr mg_Elipse(PicturePool& pool, Vertex2 size) { return mg_Make<Elipse>(pool, size); }
PicturePtr mg_Connect(PicturePool& pool, PicturePtr first, PicturePtr second) {
  return mg_Make<Connect>(pool, std::move(first), std::move(second));
}
PicturePtr mg_Translate(PicturePool& pool, PicturePtr child, Vertex2 offset) {
  return mg_Make<Translate>(pool, std::move(child), offset);
}
PicturePtr mg_Rotate(PicturePool& pool, PicturePtr child, float degrees) {
  return mg_Make<Rotate>(pool, std::move(child), degrees);
}
PicturePtr mg_Scale(PicturePool& pool, PicturePtr child, Vertex2 factors) {
  return mg_Make<Scale>(pool, std::move(child), factors);
}

void mg_Draw(const Picture* picture, const Matrix3& m, DrawList& list, mg_Budget& budget, const mg_Painter& painter) {
  // The list is cleared first, so whatever the caller left in it is never drawn. Nodes are popped
  // from the back in place of recursion, so tree depth never grows the call stack.
  list.clear();
  if (picture) list.push_back({picture, m});
  while (!list.empty()) {
    DrawItem item = list.back();
    list.pop_back();
    // Every node popped spends a step, whether it is a primitive or a structural node.
    budget.Spend();
    item.picture->draw(item.matrix, list, painter);
  }
}

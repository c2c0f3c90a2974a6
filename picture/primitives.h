// Pictures: the values of the picture type. A picture is a tree of nodes -- three primitives (a
// filled triangle, a line, an axis-aligned ellipse) and four structural nodes (two pictures
// together, a moved, a turned and a scaled picture) -- that is drawn only at the end of a frame,
// walking the tree with a 3 x 3 row-vector transform and handing the transformed primitives to a
// painter (the MetaGram's paints with the fillers). Pictures never change once made, so a copy
// shares the tree: nodes are reference counted and come from the program's pool (no allocation
// per node once the pool has grown). Coordinates are target pixels, x to the right, y downward.
// A none picture (null) is a valid, empty picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Vertex2 {
  float x = 0, y = 0;
};

// m[row][column]; the point (x, y) becomes (x m00 + y m10 + m20, x m01 + y m11 + m21). The third
// column is carried along and never used.
struct Matrix3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // the identity
  Vertex2 Apply(Vertex2 p) const {
    return {p.x * m[0][0] + p.y * m[1][0] + m[2][0], p.x * m[0][1] + p.y * m[1][1] + m[2][1]};
  }
};

// A * B in single precision.
Matrix3 mg_MatMul(const Matrix3& a, const Matrix3& b);

// Degrees to radians: 3.14159265359 / 180 in double, a little above pi / 180.
inline constexpr double mg_DegreesToRadians = 0.017453292519944444;

class Picture;
class PicturePool;

// What running a program may spend: one step per loop pass, per picture node made and per node
// drawn. The engine leaves it unlimited (negative); a harness that runs untrusted scripts sets a
// bound, and running out is the error "script ran out of steps".
struct mg_Budget {
  int64_t steps = -1;
  void Spend();
};

// An owning reference to a picture (or none). Moving passes it on; Share() makes a copy.
class PicturePtr {
 public:
  PicturePtr() = default;
  explicit PicturePtr(Picture* adopted) : picture_(adopted) {}
  PicturePtr(PicturePtr&& other) noexcept : picture_(other.picture_) { other.picture_ = nullptr; }
  PicturePtr& operator=(PicturePtr&& other) noexcept;
  ~PicturePtr();

  PicturePtr Share() const;
  Picture* get() const { return picture_; }
  Picture* release() {
    Picture* p = picture_;
    picture_ = nullptr;
    return p;
  }
  explicit operator bool() const { return picture_ != nullptr; }

 private:
  Picture* picture_ = nullptr;
};

// Where primitives go, in target pixels, and the colour they are drawn with. The functions get the
// colour as each primitive adds it: triangles and ellipses the low byte of the colour's magnitude
// in each of the three low bytes, lines the colour itself (a negative colour darkens).
struct mg_Painter {
  void (*face)(Vertex2 a, Vertex2 b, Vertex2 c, int32_t colour);
  void (*line)(Vertex2 a, Vertex2 b, int32_t colour);
  void (*ellipse)(Vertex2 centre, int32_t rx, int32_t ry, int32_t colour);
  int32_t colour = 0;
};

struct DrawItem {
  const Picture* picture;
  Matrix3 matrix;
};
using DrawList = std::vector<DrawItem>;

class Picture {
 public:
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Paints a primitive with the transform m; a structural node instead puts its children on the
  // list with their transforms, the first to draw last.
  virtual void draw(const Matrix3& m, DrawList& list, const mg_Painter& painter) const = 0;
  // The tree in prefix form: "(face 0,0 10,0 0,10)", "(move <child> 2,3)", "none".
  virtual std::string Dump() const = 0;

 protected:
  Picture() = default;
  virtual ~Picture() = default;
  // Hands over the children (owned references), leaving the node without them.
  virtual void TakeChildren(std::array<Picture*, 2>& children) { children = {nullptr, nullptr}; }

 private:
  friend class PicturePtr;
  friend void mg_Release(Picture* picture);
  template <class Kind, class... Args>
  friend PicturePtr mg_Make(PicturePool& pool, Args&&... args);

  int32_t refs_ = 1;
  PicturePool* pool_ = nullptr;
  Picture* pending_ = nullptr;  // the next node waiting to be released
};

std::string mg_Dump(const Picture* picture);  // "none" for none

// Drops one reference; a node no longer referenced is destroyed and returned to its pool, its
// children in turn, without recursion however deep the tree.
void mg_Release(Picture* picture);

// Fixed-size blocks for picture nodes, kept on a free list. It grows by chunks and never shrinks;
// it must outlive every picture made from it. Every block taken spends a step of the budget.
class PicturePool {
 public:
  static constexpr size_t kBlockSize = 64;
  explicit PicturePool(mg_Budget& budget) : budget_(budget) {}
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  void* Take();
  void Give(void* block);
  size_t Blocks() const { return chunks_.size() * kChunkBlocks; }

 private:
  static constexpr size_t kChunkBlocks = 256;
  struct alignas(std::max_align_t) Block {
    union {
      Block* next;
      std::byte bytes[kBlockSize];
    };
  };
  mg_Budget& budget_;
  Block* free_ = nullptr;
  std::vector<std::unique_ptr<Block[]>> chunks_;
};

template <class Kind, class... Args>
PicturePtr mg_Make(PicturePool& pool, Args&&... args) {
  static_assert(sizeof(Kind) <= PicturePool::kBlockSize && alignof(Kind) <= alignof(std::max_align_t));
  Kind* node = new (pool.Take()) Kind(std::forward<Args>(args)...);
  node->pool_ = &pool;
  return PicturePtr(node);
}

// The primitives and structural nodes. A structural node takes over the pictures it is given.
PicturePtr mg_Face(PicturePool& pool, Vertex2 a, Vertex2 b, Vertex2 c);
PicturePtr mg_Line(PicturePool& pool, Vertex2 a, Vertex2 b);
PicturePtr mg_Elipse(PicturePool& pool, Vertex2 size);  // radii (x, y) about the origin
PicturePtr mg_Connect(PicturePool& pool, PicturePtr first, PicturePtr second);
PicturePtr mg_Translate(PicturePool& pool, PicturePtr child, Vertex2 offset);
PicturePtr mg_Rotate(PicturePool& pool, PicturePtr child, float degrees);
PicturePtr mg_Scale(PicturePool& pool, PicturePtr child, Vertex2 factors);

// What a running program works with besides its variables: the pool its pictures come from, the
// drawing's working list and its step budget. It outlives the program's trees and variables.
struct Runtime {
  mg_Budget budget;
  PicturePool pool{budget};
  DrawList drawList;
};

// Paints picture with the transform m through the painter, in its colour, primitives in the tree's
// order (a pair's first picture before its second). list is working memory.
void mg_Draw(const Picture* picture, const Matrix3& m, DrawList& list, mg_Budget& budget, const mg_Painter& painter);

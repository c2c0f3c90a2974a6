// Expression nodes of the picture language. The parser builds a tree of Expr nodes; every node
// has a type (float, vertex, picture or strange) fixed when it is built, since a variable's type
// never changes, and one evaluation per type. The evaluation a statement asks for decides the
// context: an expression statement evaluates in the expression's own type, a condition as float.
// Asked in a context its operands do not fit, a node ends the program with its signature
// ("float + float", "[vertex,vertex,vertex]", ...) and a line feed. Operators on pictures build
// picture nodes (picture/primitives.h) from the runtime's pool; they draw nothing. A node owns its
// operands; nodes that name variables refer to the program's variable list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "picture/primitives.h"
#include "picture/variables.h"

// A comparison of two plain float variables or constants: what loops and conditionals test on
// every pass, checked without a call. left and right point at a variable's value or a constant.
struct FloatComparison {
  enum Kind { Less, High, LEqual, HEqual, Equal } kind = Equal;
  const float* left = nullptr;
  const float* right = nullptr;
};

// Whether the comparison holds; an operand that is not a number makes <, >, <= and >= hold and
// == fail, as the comparison nodes give.
inline bool mg_Holds(const FloatComparison& c) {
  float x = *c.left, y = *c.right;
  switch (c.kind) {
    case FloatComparison::Less: return !(x >= y);
    case FloatComparison::High: return !(x <= y);
    case FloatComparison::LEqual: return !(x > y);
    case FloatComparison::HEqual: return !(x < y);
    default: return x == y;
  }
}

class Expr {
 public:
  virtual ~Expr() = default;
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;

  ValueType type() const { return type_; }
  // Nodes in the longest path from here to a leaf: how deep evaluating it recurses.
  int32_t height() const { return height_; }

  virtual float evalFloat();
  virtual Vertex2 evalVertex();
  virtual PicturePtr evalPicture();  // the caller owns the result
  // Stores a value through the node; false when the node is not assignable.
  virtual bool assignFloat(float value);
  virtual bool assignVertex(Vertex2 value);
  virtual bool assignPicture(PicturePtr value);

  // The tree in prefix form: "(= x (+ x 1))", "[a, b]", "~s".
  virtual std::string Dump() const = 0;

  // What the builders look at to choose a faster node: the plain float variable a name stands
  // for, the value of a constant.
  virtual TFloat* plainFloat() { return nullptr; }
  virtual TVertex* plainVertex() { return nullptr; }
  virtual bool isConstant() const { return false; }
  // An assignment of a value to a plain variable: the variable and the value's node, so that a
  // statement can store without going through the assignment.
  virtual bool storesFloat(TFloat*&, Expr*&) { return false; }
  virtual bool storesVertex(TVertex*&, Expr*&) { return false; }
  // A comparison of plain float variables and constants.
  virtual bool comparesPlain(FloatComparison&) const { return false; }

 protected:
  // misuse: the message for a context the node never evaluates in.
  Expr(ValueType type, const char* misuse, int32_t height = 1) : type_(type), height_(height), misuse_(misuse) {}
  [[noreturn]] void Misuse() const;

 private:
  ValueType type_;
  int32_t height_;
  const char* misuse_;
};

using ExprPtr = std::unique_ptr<Expr>;

enum class UnaryKind { Not, UnMinus, Sinus, Cosinus, Logarithm, Absolute, One };
enum class BinaryKind {
  And, Divide, Equal, HEqual, High, LEqual, Less, Minus, Modulo, Multiply, Or, Pair, Plus, Power, Rotation, SetUp,
};

ExprPtr mg_Const(float value);
// A variable by name: reads and writes go to the variable (a stack pops and pushes).
ExprPtr mg_Ident(Table& variable);
// "~name": the stack's depth.
ExprPtr mg_Stack(Table& variable);
ExprPtr mg_Unary(UnaryKind kind, ExprPtr operand, Runtime& runtime);
ExprPtr mg_Binary(BinaryKind kind, ExprPtr left, ExprPtr right, Runtime& runtime);
ExprPtr mg_Triplet(ExprPtr first, ExprPtr second, ExprPtr third, Runtime& runtime);

// Expression nodes. Sections: leaves; one-operand nodes; two-operand nodes (operators as small
// structs plugged into one node template); the builders, which pick a node whose float operands
// are read directly when they are plain float variables or constants.
#include "picture/expressions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <type_traits>

#include "core/numbers.h"
#include "picture/error.h"

// A node answers only the contexts it overrides; asking for any other, such as a vertex from a
// float constant, raises the node's misuse text, for example "float constant expected".
float Expr::evalFloat() { Misuse(); }
Vertex2 Expr::evalVertex() { Misuse(); }
PicturePtr Expr::evalPicture() { Misuse(); }
// Only variable nodes accept a store; every other node reports false here, and the assigning node
// turns that into its type error.
bool Expr::assignFloat(float) { return false; }
bool Expr::assignVertex(Vertex2) { return false; }
bool Expr::assignPicture(PicturePtr) { return false; }
// The misuse text gets a line feed added and is raised without a place.
void Expr::Misuse() const { mg_Error("%s\n", misuse_); }

namespace {

// Raises the operator's signature as the message, with a line feed and no place in the script.
[[noreturn]] void TypeError(const char* signature) { mg_Error("%s\n", signature); }

// A node stands one above its tallest operand: operands of heights 0 and 2 give 3.
int32_t HeightAbove(std::initializer_list<const Expr*> operands) {
  int32_t height = 0;
  for (const Expr* operand : operands) height = std::max(height, operand->height());
  return height + 1;
}

// ---- Leaves -----------------------------------------------------------------------------------

class Const final : public Expr {
 public:
  // Constants report isConstant, which lets the builders read the value once into a ConstFloat
  // accessor instead of calling the node.
  explicit Const(float value) : Expr(kFloat, "float constant expected"), value_(value) {}
  float evalFloat() override { return value_; }
  bool isConstant() const override { return true; }
  float value() const { return value_; }
  // Nine significant digits are enough for the printed float to read back as the same value, and
  // the 24-byte buffer fits the longest such text, for example "-1.17549435e-38".
  std::string Dump() const override {
    char text[24];
    std::snprintf(text, sizeof text, "%.9g", double(value_));
    return text;
  }

 private:
  float value_;
};

// Every context goes to the variable, which refuses what it does not hold ("x is not vertex").
class Ident : public Expr {
 public:
  // The node takes the variable's type at build time and has no misuse text of its own, because it
  // passes every eval and assign on.
  explicit Ident(Table& variable) : Expr(variable.type(), ""), variable_(variable) {}
  float evalFloat() override { return variable_.getFloat(); }
  Vertex2 evalVertex() override { return variable_.getVertex(); }
  PicturePtr evalPicture() override { return variable_.getPicture(); }
  // The comma operator stores first, then reports success to the assigning node.
  bool assignFloat(float value) override { return variable_.setFloat(value), true; }
  bool assignVertex(Vertex2 value) override { return variable_.setVertex(value), true; }
  bool assignPicture(PicturePtr value) override { return variable_.setPicture(std::move(value)), true; }
  std::string Dump() const override { return variable_.name(); }

 protected:
  Table& variable_;
};

// Reads and writes the TFloat's value field directly, without the variable's getter and setter;
// plainFloat exposes the variable so builders and SetFloat can reach it without a call.
class FloatIdent final : public Ident {
 public:
  explicit FloatIdent(TFloat& variable) : Ident(variable), float_(variable) {}
  float evalFloat() override { return float_.value; }
  bool assignFloat(float value) override { return float_.value = value, true; }
  TFloat* plainFloat() override { return &float_; }

 private:
  TFloat& float_;
};

// The vertex counterpart of FloatIdent; its float context still goes through the generic Ident
// path.
class VertexIdent final : public Ident {
 public:
  explicit VertexIdent(TVertex& variable) : Ident(variable), vertex_(variable) {}
  Vertex2 evalVertex() override { return vertex_.value; }
  bool assignVertex(Vertex2 value) override { return vertex_.value = value, true; }
  TVertex* plainVertex() override { return &vertex_; }

 private:
  TVertex& vertex_;
};

// "~name": the depth of a stack; assigning sets it (truncated toward zero).
class Stack final : public Expr {
 public:
  // Always float-typed, whatever the stack holds; storing a vertex or a picture into a depth is a
  // type error.
  explicit Stack(Table& variable) : Expr(kFloat, "~[float,vertex,picture] -> float"), variable_(variable) {}
  float evalFloat() override { return variable_.getDepth(); }
  // Example: ~s = 2.9 sets depth 2, and ~s = -2.9 sets depth -2.
  bool assignFloat(float value) override { return variable_.setDepth(num_Trunc(value)), true; }
  bool assignVertex(Vertex2) override { TypeError("~[float,vertex,picture] = float"); }
  bool assignPicture(PicturePtr) override { TypeError("~[float,vertex,picture] = float"); }
  std::string Dump() const override { return "~" + variable_.name(); }

 private:
  Table& variable_;
};

// ---- One-operand nodes ------------------------------------------------------------------------

class Unary : public Expr {
 protected:
  // Operands come by reference: the type may be worked out from them in the same call.
  Unary(ValueType type, const char* misuse, ExprPtr&& operand)
      : Expr(type, misuse, HeightAbove({operand.get()})), operand_(std::move(operand)) {}
  // The operand type is checked before anything is evaluated, so a wrong operand raises this
  // operator's signature (for example "!float") rather than the operand's own misuse.
  float FloatOperand(const char* signature) {
    if (operand_->type() != kFloat) TypeError(signature);
    return operand_->evalFloat();
  }
  std::string Wrap(const char* name) const { return std::string("(") + name + " " + operand_->Dump() + ")"; }
  ExprPtr operand_;
};

class Not final : public Unary {
 public:
  // The node takes its operand's type, so ! applied to a vertex builds a vertex-typed node whose
  // vertex context falls to the base misuse "!float -> float".
  explicit Not(ExprPtr operand) : Unary(operand->type(), "!float -> float", std::move(operand)) {}
  // 0.5 counts as false, so !0.5 gives num_Truth(true), and !2 gives num_Truth(false).
  float evalFloat() override { return num_Truth(!num_IsTrue(FloatOperand("!float"))); }
  std::string Dump() const override { return Wrap("!"); }
};

class UnMinus final : public Unary {
 public:
  explicit UnMinus(ExprPtr operand)
      : Unary(operand->type(), "-float -> float | -vertex -> vertex", std::move(operand)) {}
  float evalFloat() override { return -FloatOperand("-float"); }
  // Negation as a vertex needs a vertex operand; a float-typed UnMinus asked for a vertex raises
  // "-vertex".
  Vertex2 evalVertex() override {
    if (operand_->type() != kVertex) TypeError("-vertex");
    Vertex2 v = operand_->evalVertex();
    return {-v.x, -v.y};
  }
  std::string Dump() const override { return Wrap("-"); }
};

// sin, cos and log: double precision, the result stored as float.
struct SinFunction {
  static constexpr const char* kName = "sin";
  static constexpr const char* kSignature = "sin(float)";
  static constexpr const char* kMisuse = "sin(float) -> float";
  static double Apply(double x) { return std::sin(x); }
};
struct CosFunction {
  static constexpr const char* kName = "cos";
  static constexpr const char* kSignature = "cos(float)";
  static constexpr const char* kMisuse = "cos(float) -> float";
  static double Apply(double x) { return std::cos(x); }
};
struct LogFunction {
  static constexpr const char* kName = "log";
  static constexpr const char* kSignature = "log(float)";
  static constexpr const char* kMisuse = "log(float) -> float";
  static double Apply(double x) { return std::log(x); }
};

template <class Function>
class Call final : public Unary {
 public:
  explicit Call(ExprPtr operand) : Unary(operand->type(), Function::kMisuse, std::move(operand)) {}
  // The float operand is widened to double, the function applied, and the result narrowed; log(0)
  // gives minus infinity and the log of a negative number gives not-a-number, with no error
  // raised.
  float evalFloat() override { return float(Function::Apply(double(FloatOperand(Function::kSignature)))); }
  std::string Dump() const override { return Wrap(Function::kName); }
};

// |float| is the magnitude, |vertex| the length.
class Absolute final : public Unary {
 public:
  explicit Absolute(ExprPtr operand)
      : Unary(TypeOf(operand->type()), "|float| -> float OR |vertex| -> float", std::move(operand)) {}
  // The operand type picks the branch at run time: |-3| is 3, and |[3, 4]| is the length 5.
  float evalFloat() override {
    if (operand_->type() == kFloat) return std::fabs(operand_->evalFloat());
    if (operand_->type() != kVertex) TypeError("|float| OR |vertex|");
    Vertex2 v = operand_->evalVertex();
    return std::sqrt(v.x * v.x + v.y * v.y);
  }
  std::string Dump() const override { return "|" + operand_->Dump() + "|"; }

 private:
  static ValueType TypeOf(ValueType operand) { return operand == kFloat || operand == kVertex ? kFloat : kStrange; }
};

// [v]: an ellipse with the radii of v about the origin.
class One final : public Unary {
 public:
  // Only a vertex operand gives a picture-typed node; the runtime is kept for its pool, from which
  // the ellipse is made.
  One(ExprPtr operand, Runtime& runtime)
      : Unary(operand->type() == kVertex ? kPicture : kStrange, "[vertex] -> picture", std::move(operand)),
        runtime_(runtime) {}
  PicturePtr evalPicture() override {
    if (operand_->type() != kVertex) TypeError("[vertex]");
    return mg_Elipse(runtime_.pool, operand_->evalVertex());
  }
  std::string Dump() const override { return "[" + operand_->Dump() + "]"; }

 private:
  Runtime& runtime_;
};

// ---- Two-operand nodes ------------------------------------------------------------------------

class Binary : public Expr {
 protected:
  // The base Expr is built first and reads the operands' heights while left and right still own
  // them; only then do they move into left_ and right_.
  Binary(ValueType type, const char* misuse, ExprPtr&& left, ExprPtr&& right)
      : Expr(type, misuse, HeightAbove({left.get(), right.get()})), left_(std::move(left)), right_(std::move(right)) {}
  // Tests the operands' static types, which are fixed when the node is built.
  bool Are(ValueType left, ValueType right) const { return left_->type() == left && right_->type() == right; }
  std::string Prefix(const char* name) const {
    return std::string("(") + name + " " + left_->Dump() + " " + right_->Dump() + ")";
  }
  ExprPtr left_, right_;
};

// How a node reads an operand whose type it has checked, as a float (f) or a vertex (v): through
// the operand's node, or straight from a plain variable or a constant.
struct AnyFloat {
  explicit AnyFloat(Expr& node) : node(&node) {}
  float f() const { return node->evalFloat(); }
  Vertex2 v() const { return node->evalVertex(); }
  Expr* node;
};
// Caches the variable pointer at build time and is chosen only for operands whose plainFloat is
// non-null; plain() gives the address of the live value, so a comparison read later sees the
// current contents.
struct VarFloat {
  explicit VarFloat(Expr& node) : node(&node), variable(node.plainFloat()) {}
  float f() const { return variable->value; }
  Vertex2 v() const { return node->evalVertex(); }
  const float* plain() const { return &variable->value; }
  Expr* node;
  TFloat* variable;
};
// Reads a plain vertex variable directly; its float context still goes through the node.
struct VarVertex {
  explicit VarVertex(Expr& node) : node(&node), variable(node.plainVertex()) {}
  float f() const { return node->evalFloat(); }
  Vertex2 v() const { return variable->value; }
  Expr* node;
  TVertex* variable;
};
struct ConstFloat {
  // The static_cast relies on the builders choosing ConstFloat only for operands whose isConstant
  // is true; the value is copied once, and plain() points at this copy, which lives as long as the
  // accessor.
  explicit ConstFloat(Expr& node) : node(&node), value(static_cast<Const&>(node).value()) {}
  float f() const { return value; }
  Vertex2 v() const { return node->evalVertex(); }
  const float* plain() const { return &value; }
  Expr* node;
  float value;
};

// Evaluates a, then b, and combines them.
template <class A, class B, class Combine>
float InOrder(const A& a, const B& b, Combine combine) {
  // The two locals fix the order: in combine(a.f(), b.f()) C++ leaves the order of the arguments
  // unspecified, and with stacks, whose reads pop, the result would change.
  float x = a.f();
  float y = b.f();
  return combine(x, y);
}

// Operators of floats only: their vertex and picture contexts are misuses.
template <class Op>
struct FloatOnly {
  // A negative kCompare makes comparesPlain report no plain comparison.
  static constexpr int kCompare = -1;  // not a comparison
  // Float operators accept only two floats; anything else makes the node kStrange, and evaluating
  // it as a float raises kSignature.
  static ValueType Type(ValueType a, ValueType b) { return a == kFloat && b == kFloat ? kFloat : kStrange; }
  template <class A, class B>
  [[noreturn]] static Vertex2 Vertex(Expr&, Expr&, const A&, const B&) { TypeError(Op::kMisuse); }
  [[noreturn]] static PicturePtr Picture(Expr&, Expr&, Runtime&) { TypeError(Op::kMisuse); }
};

// The comparisons are written as the negation of their opposite, so that an operand that is not a
// number makes <, >, <= and >= true and == false. (The bracketed expressions compare plainly, and
// there every comparison with not-a-number is 0: the two languages differ here.)
struct LessOp : FloatOnly<LessOp> {
  static constexpr int kCompare = FloatComparison::Less;
  static constexpr const char* kName = "<";
  static constexpr const char* kSignature = "float < float";
  static constexpr const char* kMisuse = "float < float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return num_Truth(!(x >= y)); }); }
};
struct HighOp : FloatOnly<HighOp> {
  static constexpr int kCompare = FloatComparison::High;
  static constexpr const char* kName = ">";
  static constexpr const char* kSignature = "float > float";
  static constexpr const char* kMisuse = "float > float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return num_Truth(!(x <= y)); }); }
};
struct LEqualOp : FloatOnly<LEqualOp> {
  static constexpr int kCompare = FloatComparison::LEqual;
  static constexpr const char* kName = "<=";
  static constexpr const char* kSignature = "float <= float";
  static constexpr const char* kMisuse = "float <= float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return num_Truth(!(x > y)); }); }
};
struct HEqualOp : FloatOnly<HEqualOp> {
  static constexpr int kCompare = FloatComparison::HEqual;
  static constexpr const char* kName = ">=";
  static constexpr const char* kSignature = "float >= float";
  static constexpr const char* kMisuse = "float >= float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return num_Truth(!(x < y)); }); }
};
struct EqualOp : FloatOnly<EqualOp> {
  static constexpr int kCompare = FloatComparison::Equal;
  static constexpr const char* kName = "==";
  static constexpr const char* kSignature = "float == float";
  static constexpr const char* kMisuse = "float == float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return num_Truth(x == y); }); }
};
// "!", "&&" and "||" take a value as true when it truncates to a non-zero integer (num_IsTrue), as
// the bracketed expressions do; the conditions of "if" and "while" compare with 0 instead
// (statements.cpp). The right operand is not evaluated when the left decides.
struct AndOp : FloatOnly<AndOp> {
  static constexpr const char* kName = "&&";
  static constexpr const char* kSignature = "float && float";
  static constexpr const char* kMisuse = "float && float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return num_IsTrue(a.f()) ? num_Truth(num_IsTrue(b.f())) : 0.f; }
};
struct OrOp : FloatOnly<OrOp> {
  static constexpr const char* kName = "||";
  static constexpr const char* kSignature = "float || float";
  static constexpr const char* kMisuse = "float || float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return num_IsTrue(a.f()) ? 1.f : num_Truth(num_IsTrue(b.f())); }
};
// The integer remainder with the sign of the left operand, as in the bracketed expressions.
struct ModuloOp : FloatOnly<ModuloOp> {
  static constexpr const char* kName = "%";
  static constexpr const char* kSignature = "float % float";
  static constexpr const char* kMisuse = "float % float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, num_Remainder); }
};
// exp(b ln a) in double, as in the bracketed expressions (num_Power). Unlike them, which
// evaluate the exponent first, "^" here evaluates left to right like every other operator: with
// stacks, whose reads pop, the order shows.
struct PowerOp : FloatOnly<PowerOp> {
  static constexpr const char* kName = "^";
  static constexpr const char* kSignature = "float ^ float";
  static constexpr const char* kMisuse = "float ^ float -> float";
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, num_Power); }
};


// The misuse text is empty because every context of + is defined, and each raises its own
// signature when the operand types do not fit.
struct PlusOp {
  static constexpr int kCompare = -1;
  static constexpr const char* kName = "+";
  static constexpr const char* kSignature = "float + float";
  static constexpr const char* kMisuse = "";
  // Equal types keep their type (float, vertex or picture), and picture + vertex stays a picture;
  // vertex + picture, for instance, is kStrange.
  static ValueType Type(ValueType a, ValueType b) {
    if (a == b && a != kStrange) return a;
    return a == kPicture && b == kVertex ? kPicture : kStrange;
  }
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return x + y; }); }
  template <class A, class B>
  static Vertex2 Vertex(Expr& l, Expr& r, const A& x, const B& y) {
    if (l.type() != kVertex || r.type() != kVertex) TypeError("vertex + vertex");
    Vertex2 a = x.v();
    Vertex2 b = y.v();
    return {a.x + b.x, a.y + b.y};
  }
  static PicturePtr Picture(Expr& l, Expr& r, Runtime& runtime) {
    // For picture + vertex the picture is evaluated before the offset, the reverse of picture -
    // vertex below.
    if (l.type() == kPicture && r.type() == kVertex) {
      PicturePtr picture = l.evalPicture();
      return mg_Translate(runtime.pool, std::move(picture), r.evalVertex());
    }
    if (l.type() != kPicture || r.type() != kPicture) TypeError("picture + picture | picture + vertex");
    // Both pictures are evaluated, left first, before mg_Connect takes them.
    PicturePtr first = l.evalPicture();
    PicturePtr second = r.evalPicture();
    return mg_Connect(runtime.pool, std::move(first), std::move(second));
  }
};

struct MinusOp {
  static constexpr int kCompare = -1;
  static constexpr const char* kName = "-";
  static constexpr const char* kSignature = "float - float";
  static constexpr const char* kMisuse = "";
  // Unlike +, two pictures cannot be subtracted: picture - picture is kStrange.
  static ValueType Type(ValueType a, ValueType b) {
    if (a == b && (a == kFloat || a == kVertex)) return a;
    return a == kPicture && b == kVertex ? kPicture : kStrange;
  }
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return x - y; }); }
  template <class A, class B>
  static Vertex2 Vertex(Expr& l, Expr& r, const A& x, const B& y) {
    if (l.type() != kVertex || r.type() != kVertex) TypeError("vertex - vertex");
    Vertex2 a = x.v();
    Vertex2 b = y.v();
    return {a.x - b.x, a.y - b.y};
  }
  // The offset is evaluated before the picture.
  static PicturePtr Picture(Expr& l, Expr& r, Runtime& runtime) {
    if (l.type() != kPicture || r.type() != kVertex) TypeError("picture - vertex");
    Vertex2 offset = r.evalVertex();
    return mg_Translate(runtime.pool, l.evalPicture(), {-offset.x, -offset.y});
  }
};

// Shared by * and /. The order matters: vertex * float is a vertex but float * vertex is kStrange,
// and only picture * vertex scales a picture.
ValueType ProductType(ValueType a, ValueType b) {
  if (a == b && (a == kFloat || a == kVertex)) return a;
  if (a == kVertex && b == kFloat) return kVertex;
  return a == kPicture && b == kVertex ? kPicture : kStrange;
}

struct MultiplyOp {
  static constexpr int kCompare = -1;
  static constexpr const char* kName = "*";
  static constexpr const char* kSignature = "float * float";
  static constexpr const char* kMisuse = "";
  static ValueType Type(ValueType a, ValueType b) { return ProductType(a, b); }
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return x * y; }); }
  // vertex * vertex component by component; vertex * float evaluates the float first.
  template <class A, class B>
  static Vertex2 Vertex(Expr& l, Expr& r, const A& x, const B& y) {
    // Two vertices multiply component by component: [2, 3] * [4, 5] is [8, 15].
    if (l.type() == kVertex && r.type() == kVertex) {
      Vertex2 a = x.v();
      Vertex2 b = y.v();
      return {a.x * b.x, a.y * b.y};
    }
    if (l.type() != kVertex || r.type() != kFloat) TypeError("vertex * vertex | vertex * float");
    float k = y.f();
    Vertex2 a = x.v();
    return {a.x * k, a.y * k};
  }
  static PicturePtr Picture(Expr& l, Expr& r, Runtime& runtime) {
    if (l.type() != kPicture || r.type() != kVertex) TypeError("picture * vertex");
    // Here the picture is evaluated before the factors, the reverse of picture / vertex.
    PicturePtr picture = l.evalPicture();
    return mg_Scale(runtime.pool, std::move(picture), r.evalVertex());
  }
};

struct DivideOp {
  static constexpr int kCompare = -1;
  static constexpr const char* kName = "/";
  static constexpr const char* kSignature = "float / float";
  static constexpr const char* kMisuse = "";
  static ValueType Type(ValueType a, ValueType b) { return ProductType(a, b); }
  template <class A, class B>
  static float Float(const A& a, const B& b) { return InOrder(a, b, [](float x, float y) { return x / y; }); }
  template <class A, class B>
  static Vertex2 Vertex(Expr& l, Expr& r, const A& x, const B& y) {
    if (l.type() == kVertex && r.type() == kVertex) {
      Vertex2 a = x.v();
      Vertex2 b = y.v();
      // [6, 8] / [2, 4] is [3, 2]; vertex / float divides both parts by the float, which is read
      // first.
      return {a.x / b.x, a.y / b.y};
    }
    if (l.type() != kVertex || r.type() != kFloat) TypeError("vertex / vertex | vertex / float");
    float k = y.f();
    Vertex2 a = x.v();
    return {a.x / k, a.y / k};
  }
  // The factors are evaluated before the picture; the picture is scaled by their inverses.
  static PicturePtr Picture(Expr& l, Expr& r, Runtime& runtime) {
    if (l.type() != kPicture || r.type() != kVertex) TypeError("picture / vertex");
    Vertex2 factors = r.evalVertex();
    // Example: p / [2, 4] scales p by [0.5, 0.25].
    return mg_Scale(runtime.pool, l.evalPicture(), {1 / factors.x, 1 / factors.y});
  }
};

// An operator node: the float and vertex contexts read the operands through A and B.
template <class Op, class A, class B>
class Operator final : public Binary {
 public:
  // Binary takes the operands first, so the accessors bind to left_ and right_, because the
  // parameters left and right are empty by then; the type comes from Op::Type on the operands'
  // types.
  Operator(ExprPtr left, ExprPtr right, Runtime& runtime)
      : Binary(Op::Type(left->type(), right->type()), Op::kMisuse, std::move(left), std::move(right)),
        a_(*left_), b_(*right_), floats_(Are(kFloat, kFloat)), runtime_(runtime) {}
  float evalFloat() override {
    // floats_ is fixed at build time because operand types cannot change, so mistyped operands
    // raise kSignature before either one is evaluated.
    if (!floats_) TypeError(Op::kSignature);
    return Op::Float(a_, b_);
  }
  // Type checks for these contexts are left to the operator, because each one allows different
  // operand pairs.
  Vertex2 evalVertex() override { return Op::Vertex(*left_, *right_, a_, b_); }
  PicturePtr evalPicture() override { return Op::Picture(*left_, *right_, runtime_); }
  std::string Dump() const override { return Prefix(Op::kName); }
  // Only comparison operators whose two operands are read straight from a float variable or a
  // constant qualify; the call hands out the kind and two pointers to the live values, so a caller
  // can test the condition without calling the node, for as long as this node and the variables
  // live.
  bool comparesPlain(FloatComparison& comparison) const override {
    if constexpr (Op::kCompare >= 0 && IsPlain<A>() && IsPlain<B>()) {
      comparison = {FloatComparison::Kind(Op::kCompare), a_.plain(), b_.plain()};
      return true;
    }
    return false;
  }

 private:
  // Vertex variables do not count, because a comparison needs two float addresses.
  template <class Access>
  static constexpr bool IsPlain() { return std::is_same_v<Access, VarFloat> || std::is_same_v<Access, ConstFloat>; }
  A a_;
  B b_;
  bool floats_;
  Runtime& runtime_;
};

// [a, b]: a vertex of two floats, or a line between two vertices.
template <class A, class B>
class Pair final : public Binary {
 public:
  // Two floats make a vertex and two vertices make a line picture; other pairs are kStrange.
  Pair(ExprPtr left, ExprPtr right, Runtime& runtime)
      : Binary(TypeOf(left->type(), right->type()), "[vertex,vertex] -> picture | [float,float] -> vertex",
               std::move(left), std::move(right)),
        a_(*left_), b_(*right_), floats_(Are(kFloat, kFloat)), runtime_(runtime) {}
  Vertex2 evalVertex() override {
    if (!floats_) TypeError("[float,float]");
    // x is read before y, which keeps left-to-right order for operands that pop stacks.
    float x = a_.f();
    float y = b_.f();
    return {x, y};
  }
  PicturePtr evalPicture() override {
    if (!Are(kVertex, kVertex)) TypeError("[vertex,vertex]");
    Vertex2 a = a_.v();
    Vertex2 b = b_.v();
    // Both endpoints are evaluated, left first, before the line is made.
    return mg_Line(runtime_.pool, a, b);
  }
  std::string Dump() const override { return "[" + left_->Dump() + ", " + right_->Dump() + "]"; }

 private:
  static ValueType TypeOf(ValueType a, ValueType b) {
    if (a == kFloat && b == kFloat) return kVertex;
    return a == kVertex && b == kVertex ? kPicture : kStrange;
  }
  A a_;
  B b_;
  bool floats_;
  Runtime& runtime_;
};

// v @ degrees turns a vertex about the origin; p @ degrees a picture.
class Rotation final : public Binary {
 public:
  // Not specialised: it reads both operands through their nodes, and the angle is in degrees.
  Rotation(ExprPtr left, ExprPtr right, Runtime& runtime)
      : Binary(TypeOf(left->type(), right->type()), "picture @ float -> picture, vertex @ float -> vertex",
               std::move(left), std::move(right)),
        runtime_(runtime) {}
  Vertex2 evalVertex() override {
    if (!Are(kVertex, kFloat)) TypeError("vertex @ float");
    Vertex2 v = left_->evalVertex();
    // The angle goes from degrees to radians, and its cosine and sine are narrowed to float;
    // example: [1, 0] @ 90 gives about [0, 1].
    double a = right_->evalFloat() * mg_DegreesToRadians;
    auto c = float(std::cos(a)), s = float(std::sin(a));
    return {v.x * c - v.y * s, v.x * s + v.y * c};
  }
  PicturePtr evalPicture() override {
    if (!Are(kPicture, kFloat)) TypeError("picture @ float");
    PicturePtr picture = left_->evalPicture();
    // The picture is evaluated before the angle, which is passed on in degrees.
    return mg_Rotate(runtime_.pool, std::move(picture), right_->evalFloat());
  }
  std::string Dump() const override { return Prefix("@"); }

 private:
  static ValueType TypeOf(ValueType a, ValueType b) {
    if (b != kFloat) return kStrange;
    return a == kPicture || a == kVertex ? a : kStrange;
  }
  Runtime& runtime_;
};

// a = b: stores b through a (evaluated first) and gives the stored value; a picture result is a
// copy of what the variable keeps.
class SetUp : public Binary {
 public:
  // The node takes the left operand's type; the right operand's type is checked only at
  // evaluation, through Are.
  SetUp(ExprPtr left, ExprPtr right, Runtime&) : Binary(left->type(), "", std::move(left), std::move(right)) {}
  float evalFloat() override {
    if (!Are(kFloat, kFloat)) TypeError("variable = float -> float");
    float value = right_->evalFloat();
    // Example: 1 = 2 evaluates 2, then raises "variable = float -> float", because a constant
    // refuses assignFloat.
    if (!left_->assignFloat(value)) TypeError("variable = float -> float");
    return value;
  }
  Vertex2 evalVertex() override {
    if (!Are(kVertex, kVertex)) TypeError("variable = vertex -> vertex");
    Vertex2 value = right_->evalVertex();
    if (!left_->assignVertex(value)) TypeError("variable = vertex -> vertex");
    return value;
  }
  PicturePtr evalPicture() override {
    if (!Are(kPicture, kPicture)) TypeError("variable = picture -> picture");
    PicturePtr value = right_->evalPicture();
    // The result is shared before value moves into the variable, so the caller still gets the
    // picture the variable now holds.
    PicturePtr result = value.Share();
    if (!left_->assignPicture(std::move(value))) TypeError("variable = picture -> picture");
    return result;
  }
  std::string Dump() const override { return Prefix("="); }
};

// x = float, x a plain float variable.
template <class B>
class SetFloat final : public SetUp {
 public:
  // Built only by MakeSetUp, which checks that left_ is a plain float variable and that the right
  // operand is float-typed; evalFloat therefore skips every type check.
  SetFloat(ExprPtr left, ExprPtr right, Runtime& runtime)
      : SetUp(std::move(left), std::move(right), runtime), variable_(*left_->plainFloat()), b_(*right_) {}
  float evalFloat() override { return variable_.value = b_.f(); }
  // Hands out the target variable and the value expression, so a caller can perform the store
  // without calling this node.
  bool storesFloat(TFloat*& variable, Expr*& value) override {
    variable = &variable_, value = right_.get();
    return true;
  }

 private:
  TFloat& variable_;
  B b_;
};

// v = vertex, v a plain vertex variable.
class SetVertex final : public SetUp {
 public:
  // Built only when left_ is a plain vertex variable and the right operand is vertex-typed; it
  // still evaluates the right side through its node.
  SetVertex(ExprPtr left, ExprPtr right, Runtime& runtime)
      : SetUp(std::move(left), std::move(right), runtime), variable_(*left_->plainVertex()) {}
  // The stored value is also the node's result, so v = w = [1, 2] chains.
  Vertex2 evalVertex() override { return variable_.value = right_->evalVertex(); }
  bool storesVertex(TVertex*& variable, Expr*& value) override {
    variable = &variable_, value = right_.get();
    return true;
  }

 private:
  TVertex& variable_;
};

// [a, b, c]: a filled triangle.
class Triplet final : public Expr {
 public:
  // The type is fixed at build time: the node is a picture only when all three corners are
  // vertices.
  Triplet(ExprPtr a, ExprPtr b, ExprPtr c, Runtime& runtime)
      : Expr(a->type() == kVertex && b->type() == kVertex && c->type() == kVertex ? kPicture : kStrange,
             "[vertex,vertex,vertex] -> picture", HeightAbove({a.get(), b.get(), c.get()})),
        corners_{std::move(a), std::move(b), std::move(c)}, runtime_(runtime) {}
  PicturePtr evalPicture() override {
    if (type() != kPicture) TypeError("[vertex,vertex,vertex]");
    // Corners are evaluated in order a, b, c.
    Vertex2 a = corners_[0]->evalVertex();
    Vertex2 b = corners_[1]->evalVertex();
    Vertex2 c = corners_[2]->evalVertex();
    return mg_Face(runtime_.pool, a, b, c);
  }
  std::string Dump() const override {
    return "[" + corners_[0]->Dump() + ", " + corners_[1]->Dump() + ", " + corners_[2]->Dump() + "]";
  }

 private:
  ExprPtr corners_[3];
  Runtime& runtime_;
};

// ---- Builders ---------------------------------------------------------------------------------

template <class A, class B>
using Less = Operator<LessOp, A, B>;
template <class A, class B>
using High = Operator<HighOp, A, B>;
template <class A, class B>
using LEqual = Operator<LEqualOp, A, B>;
template <class A, class B>
using HEqual = Operator<HEqualOp, A, B>;
template <class A, class B>
using Equal = Operator<EqualOp, A, B>;
template <class A, class B>
using And = Operator<AndOp, A, B>;
template <class A, class B>
using Or = Operator<OrOp, A, B>;
template <class A, class B>
using Modulo = Operator<ModuloOp, A, B>;
template <class A, class B>
using Power = Operator<PowerOp, A, B>;
template <class A, class B>
using Plus = Operator<PlusOp, A, B>;
template <class A, class B>
using Minus = Operator<MinusOp, A, B>;
template <class A, class B>
using Multiply = Operator<MultiplyOp, A, B>;
template <class A, class B>
using Divide = Operator<DivideOp, A, B>;

// How a binary node may read an operand: through its node, or straight from a float variable, a
// vertex variable or a constant.
enum class Access { Any, FloatVariable, VertexVariable, Constant };

// A float variable is tested first, then a vertex variable, then a constant; anything else, a
// computed subtree included, is Any.
Access AccessOf(Expr& operand) {
  if (operand.plainFloat()) return Access::FloatVariable;
  if (operand.plainVertex()) return Access::VertexVariable;
  return operand.isConstant() ? Access::Constant : Access::Any;
}

// Picks the right accessor once the left accessor A is chosen; with four of each, every operator
// gets sixteen instantiations.
template <template <class, class> class Node, class A>
ExprPtr WithRight(Access b, ExprPtr left, ExprPtr right, Runtime& runtime) {
  switch (b) {
    case Access::FloatVariable: return std::make_unique<Node<A, VarFloat>>(std::move(left), std::move(right), runtime);
    case Access::VertexVariable: return std::make_unique<Node<A, VarVertex>>(std::move(left), std::move(right), runtime);
    case Access::Constant: return std::make_unique<Node<A, ConstFloat>>(std::move(left), std::move(right), runtime);
    default: return std::make_unique<Node<A, AnyFloat>>(std::move(left), std::move(right), runtime);
  }
}

// The node that reads its operands the fastest way they allow.
template <template <class, class> class Node>
ExprPtr Specialised(ExprPtr left, ExprPtr right, Runtime& runtime) {
  Access b = AccessOf(*right);  // before the operands move into the call
  switch (AccessOf(*left)) {
    case Access::FloatVariable: return WithRight<Node, VarFloat>(b, std::move(left), std::move(right), runtime);
    case Access::VertexVariable: return WithRight<Node, VarVertex>(b, std::move(left), std::move(right), runtime);
    case Access::Constant: return WithRight<Node, ConstFloat>(b, std::move(left), std::move(right), runtime);
    default: return WithRight<Node, AnyFloat>(b, std::move(left), std::move(right), runtime);
  }
}

// Rotation has no accessors, so it is made directly.
ExprPtr MakeRotation(ExprPtr left, ExprPtr right, Runtime& runtime) {
  return std::make_unique<Rotation>(std::move(left), std::move(right), runtime);
}

// Example: x = y with both plain floats gives SetFloat<VarFloat>, x = 3 gives
// SetFloat<ConstFloat>, and v = [1, 2] gives SetVertex; a plain float given a vertex, or any
// picture store, falls to the checking SetUp.
ExprPtr MakeSetUp(ExprPtr left, ExprPtr right, Runtime& runtime) {
  if (left->plainFloat() && right->type() == kFloat) {
    switch (AccessOf(*right)) {
      case Access::FloatVariable: return std::make_unique<SetFloat<VarFloat>>(std::move(left), std::move(right), runtime);
      case Access::Constant: return std::make_unique<SetFloat<ConstFloat>>(std::move(left), std::move(right), runtime);
      default: return std::make_unique<SetFloat<AnyFloat>>(std::move(left), std::move(right), runtime);
    }
  }
  if (left->plainVertex() && right->type() == kVertex)
    return std::make_unique<SetVertex>(std::move(left), std::move(right), runtime);
  return std::make_unique<SetUp>(std::move(left), std::move(right), runtime);
}

using BinaryMaker = ExprPtr (*)(ExprPtr, ExprPtr, Runtime&);

// Indexed by BinaryKind.
constexpr std::array<BinaryMaker, 16> kBinaryMakers = {
    Specialised<And>,   Specialised<Divide>, Specialised<Equal>, Specialised<HEqual>,
    Specialised<High>,  Specialised<LEqual>, Specialised<Less>,  Specialised<Minus>,
    Specialised<Modulo>, Specialised<Multiply>, Specialised<Or>, Specialised<Pair>,
    Specialised<Plus>,  Specialised<Power>,  MakeRotation,       MakeSetUp,
};
// Each maker must sit at its BinaryKind's value; the assert only checks that the count matches
// SetUp + 1.
static_assert(kBinaryMakers.size() == size_t(BinaryKind::SetUp) + 1);

}  // namespace

ExprPtr mg_Const(float value) { return std::make_unique<Const>(value); }

// The dynamic_cast picks the direct-reading node for plain float and vertex variables, which the
// builders then detect through plainFloat and plainVertex; every other table gets the generic
// Ident.
ExprPtr mg_Ident(Table& variable) {
  if (auto* plain = dynamic_cast<TFloat*>(&variable)) return std::make_unique<FloatIdent>(*plain);
  if (auto* plain = dynamic_cast<TVertex*>(&variable)) return std::make_unique<VertexIdent>(*plain);
  return std::make_unique<Ident>(variable);
}

// The depth node holds the table itself, whatever its element type.
ExprPtr mg_Stack(Table& variable) { return std::make_unique<Stack>(variable); }

// Unary nodes are not specialised; each reads its operand through the node.
ExprPtr mg_Unary(UnaryKind kind, ExprPtr operand, Runtime& runtime) {
  switch (kind) {
    case UnaryKind::Not: return std::make_unique<Not>(std::move(operand));
    case UnaryKind::UnMinus: return std::make_unique<UnMinus>(std::move(operand));
    case UnaryKind::Sinus: return std::make_unique<Call<SinFunction>>(std::move(operand));
    case UnaryKind::Cosinus: return std::make_unique<Call<CosFunction>>(std::move(operand));
    case UnaryKind::Logarithm: return std::make_unique<Call<LogFunction>>(std::move(operand));
    case UnaryKind::Absolute: return std::make_unique<Absolute>(std::move(operand));
    case UnaryKind::One: return std::make_unique<One>(std::move(operand), runtime);
  }
  // Reached only for a value outside UnaryKind's enumerators; the caller then gets a null node.
  return nullptr;
}

// The kind indexes the table with no range check, so it must be one of BinaryKind's enumerators.
ExprPtr mg_Binary(BinaryKind kind, ExprPtr left, ExprPtr right, Runtime& runtime) {
  return kBinaryMakers[size_t(kind)](std::move(left), std::move(right), runtime);
}

// Triplet checks the corner types itself, when it is built and when it is evaluated.
ExprPtr mg_Triplet(ExprPtr first, ExprPtr second, ExprPtr third, Runtime& runtime) {
  return std::make_unique<Triplet>(std::move(first), std::move(second), std::move(third), runtime);
}

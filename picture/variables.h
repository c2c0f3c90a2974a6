// Variables of the picture language: Table and its six classes -- a plain float, vertex or picture,
// and a stack of each with a capacity fixed at declaration. Reading a stack pops it and writing it
// pushes. Variables form one list (newest first) that owns them; every frame starts by resetting
// the whole list: floats take their bound plug-in's value (or 0), vertices (0, 0), pictures and
// stacks become empty. A misuse ("s is not float", "stack s is full", ...) ends the program with
// the bare message and no line feed (mg_Error).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "picture/primitives.h"

class PlugIn;
struct Definition;

enum ValueType : int32_t { kFloat = 0, kVertex = 1, kPicture = 2, kStrange = 3 };

const char* mg_TypeName(ValueType type);  // "float", "vertex", "picture", "strange"

class Table {
 public:
  Table(std::string name, ValueType type) : name_(std::move(name)), type_(type) {}
  virtual ~Table();  // destroys the rest of the list too, one variable at a time
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& name() const { return name_; }
  ValueType type() const { return type_; }
  virtual bool isStack() const { return false; }

  // What a class does not do is an error naming the variable.
  virtual float getFloat();
  virtual float getDepth();
  virtual Vertex2 getVertex();
  virtual PicturePtr getPicture();
  virtual void setDepth(int32_t depth);
  virtual void setFloat(float value);
  virtual void setVertex(Vertex2 value);
  virtual void setPicture(PicturePtr value);
  // One variable's part of mg_Bind and mg_Reset.
  virtual void bindOne(Definition&) {}
  virtual void resetOne() = 0;

  std::unique_ptr<Table> next;

 protected:
  [[noreturn]] void Fail(const char* format) const;

 private:
  std::string name_;
  ValueType type_;
};

class TFloat final : public Table {
 public:
  explicit TFloat(std::string name) : Table(std::move(name), kFloat) {}
  float getFloat() override { return value; }
  void setFloat(float v) override { value = v; }
  // The value plug-in of the definition's parameter named like the variable (a constant 0 when
  // there is none): " name=" looked up in lower case.
  void bindOne(Definition& definition) override;
  void resetOne() override;

  float value = 0;
  PlugIn* binding = nullptr;  // not owned
};

class TVertex final : public Table {
 public:
  explicit TVertex(std::string name) : Table(std::move(name), kVertex) {}
  Vertex2 getVertex() override { return value; }
  void setVertex(Vertex2 v) override { value = v; }
  void resetOne() override { value = {}; }

  Vertex2 value;
};

class TPicture final : public Table {
 public:
  explicit TPicture(std::string name) : Table(std::move(name), kPicture) {}
  PicturePtr getPicture() override { return value.Share(); }  // a copy
  void setPicture(PicturePtr v) override { value = std::move(v); }
  void resetOne() override { value = PicturePtr(); }

  PicturePtr value;
};

// A stack of capacity entries 0 ... depth - 1, the top at depth - 1. Lowering the depth keeps the
// entries, so raising it again shows them; entries never written read as 0, (0, 0) or none.
template <class Entry>
class StackOf : public Table {
 public:
  StackOf(std::string name, ValueType type, int32_t capacity)
      : Table(std::move(name), type), entries_(std::make_unique<Entry[]>(size_t(capacity))), capacity_(capacity) {}
  bool isStack() const override { return true; }
  float getDepth() override { return float(depth_); }
  // Any depth 0 <= n < capacity; the capacity itself is refused although a push may reach it.
  void setDepth(int32_t n) override {
    if (n < 0 || n >= capacity_) Fail("stack assigment to %s is out of range");
    depth_ = n;
  }
  void resetOne() override { depth_ = 0; }
  int32_t depth() const { return depth_; }
  int32_t capacity() const { return capacity_; }

 protected:
  Entry Pop() {
    if (depth_ == 0) Fail("stack %s is empty");
    return std::move(entries_[size_t(--depth_)]);
  }
  void Push(Entry value) {
    if (depth_ == capacity_) Fail("stack %s is full");
    entries_[size_t(depth_++)] = std::move(value);
  }
  std::unique_ptr<Entry[]> entries_;
  int32_t depth_ = 0;
  int32_t capacity_;
};

class SFloat final : public StackOf<float> {
 public:
  SFloat(std::string name, int32_t capacity) : StackOf(std::move(name), kFloat, capacity) {}
  float getFloat() override { return Pop(); }
  void setFloat(float v) override { Push(v); }
};

class SVertex final : public StackOf<Vertex2> {
 public:
  SVertex(std::string name, int32_t capacity) : StackOf(std::move(name), kVertex, capacity) {}
  Vertex2 getVertex() override { return Pop(); }
  void setVertex(Vertex2 v) override { Push(v); }
};

// Popping hands the picture over and leaves its slot empty; pushing releases what a slot still held.
class SPicture final : public StackOf<PicturePtr> {
 public:
  SPicture(std::string name, int32_t capacity) : StackOf(std::move(name), kPicture, capacity) {}
  PicturePtr getPicture() override { return Pop(); }
  void setPicture(PicturePtr v) override { Push(std::move(v)); }
  void resetOne() override;  // releases every held picture
};

// Stacks hold at most this many entries.
inline constexpr int32_t mg_MaxStack = 65536;

// A new variable of the type: plain when capacity is 0, else a stack of that capacity.
std::unique_ptr<Table> mg_MakeVariable(ValueType type, std::string name, int32_t capacity);

// The first variable of the list from head on with that name (case-sensitive), or none.
Table* mg_Find(Table* head, const std::string& name);

// Binds every float variable from head on to its parameter of the definition (once, when the
// MetaGram is built); resets every variable (at the start of every frame).
void mg_Bind(Table* head, Definition& definition);
void mg_Reset(Table* head);

/*
 * Implements the variables' shared behaviour: type names, list destruction, the failing defaults,
 * float binding, per-frame resets and construction. mg_MakeVariable builds one node, and mg_Find,
 * mg_Bind and mg_Reset each walk the list from its head through next.
 */
#include "picture/variables.h"

#include "core/params.h"
#include "core/plugin.h"
#include "picture/error.h"

const char* mg_TypeName(ValueType type) {
  static constexpr const char* kNames[] = {"float", "vertex", "picture", "strange"};
  // Any value outside 0 to 3 reads as "strange"; a type of 7 takes index 3.
  return kNames[type >= kFloat && type <= kStrange ? type : kStrange];
}

Table::~Table() {
  // The list is freed in a loop: each node's next is moved out before that node dies, so no
  // destructor recurses down a long list.
  std::unique_ptr<Table> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
}

void Table::Fail(const char* format) const { mg_Error(format, name_.c_str()); }

// Fail never returns, so these bodies need no return statement.
float Table::getFloat() { Fail("%s is not float"); }
float Table::getDepth() { Fail("%s is not stack"); }
Vertex2 Table::getVertex() { Fail("%s is not vertex"); }
PicturePtr Table::getPicture() { Fail("%s is not picture"); }
void Table::setDepth(int32_t) { Fail("%s is not stack"); }
void Table::setFloat(float) { Fail("%s is not float"); }
void Table::setVertex(Vertex2) { Fail("%s is not vertex"); }
void Table::setPicture(PicturePtr) { Fail("%s is not picture"); }

// A variable named size looks up " size=".
void TFloat::bindOne(Definition& definition) { binding = lst_GetValue(definition, " " + name() + "=", 0); }

void TFloat::resetOne() { value = binding ? binding->RequestValue() : 0.f; }

void SPicture::resetOne() {
  // Every slot up to the capacity is released, not only those below the depth, because lowering
  // the depth keeps the entries.
  for (int32_t i = 0; i < capacity_; i++) entries_[size_t(i)] = PicturePtr();
  depth_ = 0;
}

std::unique_ptr<Table> mg_MakeVariable(ValueType type, std::string name, int32_t capacity) {
  if (capacity == 0) {
    if (type == kFloat) return std::make_unique<TFloat>(std::move(name));
    if (type == kVertex) return std::make_unique<TVertex>(std::move(name));
    return std::make_unique<TPicture>(std::move(name));
  }
  if (type == kFloat) return std::make_unique<SFloat>(std::move(name), capacity);
  if (type == kVertex) return std::make_unique<SVertex>(std::move(name), capacity);
  return std::make_unique<SPicture>(std::move(name), capacity);
}

Table* mg_Find(Table* head, const std::string& name) {
  for (Table* variable = head; variable; variable = variable->next.get())
    if (variable->name() == name) return variable;
  return nullptr;
}

void mg_Bind(Table* head, Definition& definition) {
  for (Table* variable = head; variable; variable = variable->next.get()) variable->bindOne(definition);
}

void mg_Reset(Table* head) {
  for (Table* variable = head; variable; variable = variable->next.get()) variable->resetOne();
}

// C++ class objects: members found through the bases, base-class qualifiers, and this.
#pragma once
#include "hll/hll_value.h"

// The data member of the class object (pointers and references followed first): its own members
// first, then the bases from the last to the first; a base's private members are not found, nor
// are the bases of a private base. `key` is raised when the object is no class or union.
HllValue* HLL_MemberOfObject(HllValue* object, const char* name, const char* key);
// The object moved to its base class of that type ("#hll_nosuchbase" when it has none).
HllValue* HLL_CastToBase(HllValue* object, const HllType* base);
// The value of this in the current scope; a type-only value of the class in a method without it.
HllValue* HLL_ThisValue();
// Class::name: the symbol of that path, else the class's static member ("#hll_nofield" when none).
HllValue* HLL_QualifiedName(HllType* type, const char* name);
// *[p]: the object the pointer points to as what it really is, by its virtual-table pointer (the
// pointer's own target type when that tells nothing).
HllValue* HLL_MostDerivedObject(HllValue* pointer, bool typeOnly);
// o .* w and p ->* w: the member the pointer to data member selects in the object the pointer
// points to ("#hll_noptrtomem" when w is none or the object is no pointer).
HllValue* HLL_ApplyMemberPointer(HllValue* objectPointer, HllValue* memberPointer, bool typeOnly);
// &Class::member: a pointer to the data member holding its offset, or a static member's address.
// An expected pointer to a member of a class derived from it gets the offset in that class.
HllValue* HLL_MemberPointerConstant(HllType* type, const char* name, HllType* expected);
// The method of that name of the class object as a function value, or null: its class's methods
// from the last declared to the first, among several of the name the one whose parameter list
// fits the argument types (else the last declared), a virtual one through the object's
// virtual-function table; then the function Class::name; then the bases. With `self` given it
// gets the object's address for this, or null when the method takes none (a static one).
HllValue* HLL_FindMethod(HllValue* object, const char* name, HllValue* const* args, int n, HllValue** self);
// The function of the same name (demangled, without its parameters) whose parameter list fits the
// arguments, the given one when it fits itself or none does.
SymbolItem* HLL_ChooseOverload(SymbolItem* function, HllValue* const* args, int n);
// Whether the demangled parameter list of the encoded method name fits the arguments' type names.
bool HLL_MatchSignature(const char* encoded, int length, HllValue* const* args, int n);
// (o .* w)(...) and (p ->* w)(...): the function a pointer to a member function names for the
// object the pointer points to; `self` gets the pointer passed as this. Type only: a type-only
// pointer to the function type, nothing read.
HllValue* HLL_ResolveMethodPointer(HllValue* methodPointer, HllValue* objectPointer, HllValue** self, bool typeOnly);
// Whether an operator on the value calls an operator function: a C++ class (or a reference to one).
bool HLL_IsClassOperand(const HllValue* v);
// A class operand of a binary operator (opcode, the compound assignment's operator as sub-opcode)
// or of a unary one calls the class's operator function on the target; type only: a type-only
// value of the function's result.
HllValue* HLL_CallBinaryOperator(HllValue* left, HllValue* right, int op, int sub, bool typeOnly);
HllValue* HLL_CallUnaryOperator(HllValue* operand, int op, bool typeOnly);

// Small containers of untyped pointer-sized values: an ordered map keyed by text (an AVL tree with
// the caller's comparison) with an iterator, a stack and a growable array. They take their memory
// from the plain heap and report a failure by their result (1 success, 0 failure); none raises.
// Each carries an optional destroy callback with user words, so that the owner decides whether
// dropped keys and values are freed.
#pragma once
#include <cstdint>

// compare(key, node key): 1 when the key sorts before, 0 when after, any other value when equal.
using AvlCompare = int (*)(const char* key, const char* nodeKey);
using AvlDestroy = void (*)(const char* key, void* value, std::uint16_t word1, std::uint16_t word2);
using AvlVisit = int (*)(const char* key, void* value, void* user);

struct AvlNode {
    AvlNode* left;
    AvlNode* right;
    std::int16_t balance;  // -1 left subtree higher, 0 equal, +1 right subtree higher
    void* value;
    const char* key;
};

struct AvlMap {
    AvlNode* root;
    std::uint32_t count;
    AvlCompare compare;
    AvlDestroy destroy;
    std::uint16_t word1, word2;
};

AvlMap* AVL_Create(AvlCompare compare);
AvlMap* AVL_SetDestroy(AvlMap* map, AvlDestroy destroy, std::uint16_t word1, std::uint16_t word2);
int AVL_Insert(AvlMap* map, const char* key, void* value);
void* AVL_Find(const AvlMap* map, const char* key);
void AVL_Walk(const AvlMap* map, AvlVisit visit, void* user);
void AVL_Clear(AvlMap* map);
void AVL_Free(AvlMap* map);
// The comparison of plain bytes the reader's maps use (case-sensitive).
int AVL_CompareBytes(const char* key, const char* nodeKey);

using StackCallback = void (*)(void* value, std::uint16_t word);
struct StackElement {
    StackElement* next;
    void* value;
};
struct PtrStack {
    StackElement* top;
    std::uint32_t count;
    StackCallback pop;
    std::uint16_t word;
};

PtrStack* STACK_Create();
void STACK_SetCallback(PtrStack* stack, StackCallback callback, std::uint16_t word);
int STACK_Push(PtrStack* stack, void* value);
void* STACK_Pop(PtrStack* stack);
void* STACK_Top(const PtrStack* stack);
void* STACK_Peek(const PtrStack* stack, std::uint32_t n);  // n elements below the top
void STACK_PopAll(PtrStack* stack, bool callback);
void STACK_Free(PtrStack* stack);

// The iterator keeps the path from the root to the current node, current on top.
struct AvlIterator {
    PtrStack* path;
    const AvlMap* map;
};
AvlIterator* AVL_IterCreate(const AvlMap* map);
void AVL_IterFree(AvlIterator* it);
int AVL_IterNext(AvlIterator* it);
void* AVL_IterValue(const AvlIterator* it);

using VecDestroy = void (*)(void* item, std::uint16_t word);
struct PtrVector {
    void** items;  // empty slots null
    std::uint32_t count, capacity, step;
    VecDestroy destroy;
    std::uint16_t word;
};
PtrVector* VEC_Create(std::uint32_t capacity, std::uint32_t step);
void VEC_SetCallback(PtrVector* vec, VecDestroy destroy, std::uint16_t word);
void* VEC_Get(const PtrVector* vec, std::uint32_t index);
int VEC_Set(PtrVector* vec, std::uint32_t index, void* value);
int VEC_Push(PtrVector* vec, void* value);
void VEC_Clear(PtrVector* vec);
void VEC_Free(PtrVector* vec);

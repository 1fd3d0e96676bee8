// The containers of containers.h.
#include "load/asap2/containers.h"

#include <cstring>

#include "core/memory.h"

namespace {

// Implements a map, a stack and a vector that hold the caller's pointers without copying what they
// point to. Map insertion is recursive and corrects the AVL balances on the way back up; lookup,
// walk and iterator then rely on the order that the map's compare function set. The iterator is
// built on the stack, which holds the path from the root to the current node, so inserting into or
// clearing the map during an iteration would leave that path stale. Keys and values have to stay
// valid while the container uses them; the destroy callbacks decide what happens to them when they
// are dropped.
template <typename T>
T* Make() {
    T* p = static_cast<T*>(MEM_AllocRaw(sizeof(T)));
    // Zero bytes are the empty state of the types made here: null links and callbacks, count 0,
    // and balance 0 for a new leaf. Callers set only what differs.
    if (p) std::memset(p, 0, sizeof(T));
    return p;
}

// The left child's right subtree sorts between the child and n, so it becomes n's left side.
// Balances are left to the caller, which must also store the returned root in the parent's link.
AvlNode* RotateRight(AvlNode* n) {
    AvlNode* l = n->left;
    n->left = l->right;
    l->right = n;
    return l;
}
AvlNode* RotateLeft(AvlNode* n) {
    AvlNode* r = n->right;
    n->right = r->left;
    r->left = n;
    return r;
}

// Rebalances a node whose left side grew past -1: a single rotation when the left child leans
// the same way, else a double one; returns the subtree's new root.
AvlNode* FixLeft(AvlNode* n) {
    AvlNode* l = n->left;
    if (l->balance == -1) {
        n->balance = 0;
        l->balance = 0;
        return RotateRight(n);
    }
    // The left child leans the other way, so its right child m comes up over both. Inserting 30,
    // 10, 20 gives n = 30, l = 10, m = 20 and ends with 20 above 10 and 30.
    AvlNode* m = l->right;
    n->left = RotateLeft(l);
    AvlNode* root = RotateRight(n);
    // m's subtrees are shared out: l takes the left one, n the right one. If m leaned left, n gets
    // the lower part and ends at +1; if m leaned right, l ends at -1; otherwise both end at 0. m's
    // balance must be read before it is cleared.
    n->balance = m->balance == -1 ? 1 : 0;
    l->balance = m->balance == 1 ? -1 : 0;
    m->balance = 0;
    return root;
}
// The mirror of FixLeft for a right side grown past +1: inserting 10, 30, 20 also ends with 20
// above 10 and 30.
AvlNode* FixRight(AvlNode* n) {
    AvlNode* r = n->right;
    if (r->balance == 1) {
        n->balance = 0;
        r->balance = 0;
        return RotateLeft(n);
    }
    AvlNode* m = r->left;
    n->right = RotateRight(r);
    AvlNode* root = RotateLeft(n);
    n->balance = m->balance == 1 ? -1 : 0;
    r->balance = m->balance == -1 ? 1 : 0;
    m->balance = 0;
    return root;
}

// 1 inserted, 0 present or out of memory; *grew tells whether the subtree got higher.
int Insert(AvlMap* map, AvlNode** slot, const char* key, void* value, bool* grew) {
    AvlNode* n = *slot;
    if (!n) {
        n = Make<AvlNode>();
        if (!n) return 0;
        // Only the pointer is stored, so the key's text must live as long as the node.
        n->key = key;
        n->value = value;
        *slot = n;
        ++map->count;
        *grew = true;
        return 1;
    }
    const int c = map->compare(key, n->key);
    if (c == 1) {
        if (!Insert(map, &n->left, key, value, grew)) return 0;
        if (*grew) {
            // The lower side caught up, so the node's height is unchanged and its ancestors need
            // no correction. A node that was even gets higher itself and leaves grew set for its
            // parent.
            if (n->balance == 1) {
                n->balance = 0;
                *grew = false;
            } else if (n->balance == 0) {
                n->balance = -1;
            } else {
                *slot = FixLeft(n);
                *grew = false;
            }
        }
        return 1;
    }
    if (c == 0) {
        if (!Insert(map, &n->right, key, value, grew)) return 0;
        if (*grew) {
            if (n->balance == -1) {
                n->balance = 0;
                *grew = false;
            } else if (n->balance == 0) {
                n->balance = 1;
            } else {
                *slot = FixRight(n);
                *grew = false;
            }
        }
        return 1;
    }
    // The key is present: the old value stays, and the new one remains the caller's to release.
    return 0;
}

// Children go first, because their links are read from n, which is freed last.
void ClearNode(AvlMap* map, AvlNode* n) {
    if (!n) return;
    ClearNode(map, n->left);
    ClearNode(map, n->right);
    if (map->destroy) map->destroy(n->key, n->value, map->word1, map->word2);
    MEM_Free(n);
}

// In key order: the left subtree by recursion, the right one by the loop. A visitor that returns 0
// ends the whole walk, as the false passes up through the levels.
bool WalkNode(const AvlNode* n, AvlVisit visit, void* user) {
    for (; n; n = n->right) {
        if (!WalkNode(n->left, visit, user)) return false;
        if (!visit(n->key, n->value, user)) return false;
    }
    return true;
}

// Pushes the node and its left spine.
bool PushSpine(PtrStack* path, AvlNode* n) {
    for (; n; n = n->left)
        if (!STACK_Push(path, n)) return false;
    return true;
}

}  // namespace

// Translates strcmp into the map's convention: "A" against "B" gives 1 (go left), "B" against "A"
// gives 0 (go right), equal texts give 2.
int AVL_CompareBytes(const char* key, const char* nodeKey) {
    const int c = std::strcmp(key, nodeKey);
    return c < 0 ? 1 : c > 0 ? 0 : 2;
}

AvlMap* AVL_Create(AvlCompare compare) {
    AvlMap* map = Make<AvlMap>();
    if (map) map->compare = compare;
    return map;
}

AvlMap* AVL_SetDestroy(AvlMap* map, AvlDestroy destroy, std::uint16_t word1, std::uint16_t word2) {
    map->destroy = destroy;
    map->word1 = word1;
    map->word2 = word2;
    return map;
}

int AVL_Insert(AvlMap* map, const char* key, void* value) {
    bool grew = false;
    return Insert(map, &map->root, key, value, &grew);
}

void* AVL_Find(const AvlMap* map, const char* key) {
    for (const AvlNode* n = map->root; n;) {
        const int c = map->compare(key, n->key);
        if (c == 1) n = n->left;
        else if (c == 0) n = n->right;
        else return n->value;
    }
    return nullptr;
}

void AVL_Walk(const AvlMap* map, AvlVisit visit, void* user) { WalkNode(map->root, visit, user); }

// Keeps the comparison and the destroy callback, so the map can be filled again.
void AVL_Clear(AvlMap* map) {
    ClearNode(map, map->root);
    map->root = nullptr;
    map->count = 0;
}

void AVL_Free(AvlMap* map) {
    if (!map) return;
    AVL_Clear(map);
    MEM_Free(map);
}

// ---- Iterator ---------------------------------------------------------------------------------

AvlIterator* AVL_IterCreate(const AvlMap* map) {
    AvlIterator* it = Make<AvlIterator>();
    if (!it) return nullptr;
    it->path = STACK_Create();
    if (!it->path) {
        MEM_Free(it);
        return nullptr;
    }
    it->map = map;
    return it;
}

void AVL_IterFree(AvlIterator* it) {
    if (!it) return;
    STACK_Free(it->path);
    MEM_Free(it);
}

// An empty path stands for the place before the first node: the first call descends to the
// smallest key, and a call after the end starts over. The result 0 means the end or a path that
// could not be extended; the path is emptied in both cases.
int AVL_IterNext(AvlIterator* it) {
    PtrStack* path = it->path;
    if (!path->count) {
        if (!PushSpine(path, it->map->root)) STACK_PopAll(path, false);
        return path->count != 0;
    }
    auto* current = static_cast<AvlNode*>(STACK_Top(path));
    // The next key is the leftmost node of the right subtree. The current node stays on the path
    // beneath it, since the climb below needs it as a parent.
    if (current->right) {
        if (PushSpine(path, current->right)) return 1;
        STACK_PopAll(path, false);
        return 0;
    }
    // Up while the current node is its parent's right child; the parent then is the next.
    for (;;) {
        if (path->count < 2) {
            STACK_PopAll(path, false);
            return 0;
        }
        auto* child = static_cast<AvlNode*>(STACK_Pop(path));
        auto* parent = static_cast<AvlNode*>(STACK_Top(path));
        if (parent->right != child) return 1;
    }
}

void* AVL_IterValue(const AvlIterator* it) {
    const auto* n = static_cast<const AvlNode*>(STACK_Top(it->path));
    return n ? n->value : nullptr;
}

// ---- Stack ------------------------------------------------------------------------------------

PtrStack* STACK_Create() { return Make<PtrStack>(); }

void STACK_SetCallback(PtrStack* stack, StackCallback callback, std::uint16_t word) {
    stack->pop = callback;
    stack->word = word;
}

int STACK_Push(PtrStack* stack, void* value) {
    StackElement* e = Make<StackElement>();
    if (!e) return 0;
    e->value = value;
    e->next = stack->top;
    stack->top = e;
    ++stack->count;
    return 1;
}

void* STACK_Pop(PtrStack* stack) {
    StackElement* e = stack->top;
    if (!e) return nullptr;
    void* value = e->value;
    stack->top = e->next;
    --stack->count;
    MEM_Free(e);
    return value;
}

void* STACK_Top(const PtrStack* stack) { return stack->top ? stack->top->value : nullptr; }

void* STACK_Peek(const PtrStack* stack, std::uint32_t n) {
    const StackElement* e = stack->top;
    for (; e && n; --n) e = e->next;
    return e ? e->value : nullptr;
}

void STACK_PopAll(PtrStack* stack, bool callback) {
    while (stack->top) {
        void* value = STACK_Pop(stack);
        if (callback && stack->pop && value) stack->pop(value, stack->word);
    }
}

// Remaining non-null values go to the pop callback if one is set. The iterator sets none, so
// freeing its path leaves the map's nodes alone.
void STACK_Free(PtrStack* stack) {
    if (!stack) return;
    STACK_PopAll(stack, true);
    MEM_Free(stack);
}

// ---- Vector -----------------------------------------------------------------------------------

namespace {
// On failure the old array stays in place. New slots must be null, because VEC_Set looks into a
// slot to decide whether something there has to be destroyed.
bool Grow(PtrVector* vec, std::uint32_t capacity) {
    auto** items = static_cast<void**>(MEM_AllocRaw(sizeof(void*) * capacity));
    if (!items) return false;
    for (std::uint32_t i = 0; i < capacity; ++i) items[i] = i < vec->capacity ? vec->items[i] : nullptr;
    MEM_Free(vec->items);
    vec->items = items;
    vec->capacity = capacity;
    return true;
}
}  // namespace

PtrVector* VEC_Create(std::uint32_t capacity, std::uint32_t step) {
    PtrVector* vec = Make<PtrVector>();
    if (!vec) return nullptr;
    vec->step = step;
    vec->word = 1;
    if (capacity && !Grow(vec, capacity)) {
        MEM_Free(vec);
        return nullptr;
    }
    return vec;
}

void VEC_SetCallback(PtrVector* vec, VecDestroy destroy, std::uint16_t word) {
    vec->destroy = destroy;
    vec->word = word;
}

void* VEC_Get(const PtrVector* vec, std::uint32_t index) { return index < vec->count ? vec->items[index] : nullptr; }

// Writing past the end leaves gaps that read as null. With capacity 10, step 10 and index 24 the
// array grows to 35 slots and count becomes 25.
int VEC_Set(PtrVector* vec, std::uint32_t index, void* value) {
    if (index >= vec->capacity && !Grow(vec, vec->step + index + 1)) return 0;
    if (vec->items[index] && vec->destroy) vec->destroy(vec->items[index], vec->word);
    vec->items[index] = value;
    if (index >= vec->count) vec->count = index + 1;
    return 1;
}

int VEC_Push(PtrVector* vec, void* value) {
    // A step of 0 still grows the array, by one slot at a time.
    if (vec->count >= vec->capacity && !Grow(vec, vec->count + (vec->step ? vec->step : 1))) return 0;
    vec->items[vec->count++] = value;
    return 1;
}

void VEC_Clear(PtrVector* vec) {
    for (std::uint32_t i = 0; i < vec->count; ++i)
        if (vec->items[i] && vec->destroy) vec->destroy(vec->items[i], vec->word);
    vec->count = 0;
    MEM_Free(vec->items);
    // Has to be reset before Grow, which frees vec->items and copies as many slots as the old
    // capacity says.
    vec->items = nullptr;
    vec->capacity = 0;
    if (vec->step) Grow(vec, vec->step);
}

void VEC_Free(PtrVector* vec) {
    if (!vec) return;
    VEC_Clear(vec);
    // VEC_Clear allocates a new empty array when a step is set, so there may be one to free here.
    MEM_Free(vec->items);
    MEM_Free(vec);
}

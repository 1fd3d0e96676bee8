/* The Data views' test program: records, linked lists and buffer descriptors for the table and
   chain windows. */

struct node {
    struct node* next;
    short value;
};

struct node n2 = {0, 300};
struct node n1 = {&n2, 200};
struct node first = {&n1, 100};

/* A list that never ends. */
extern struct node ring_b;
struct node ring_a = {&ring_b, 1};
struct node ring_b = {&ring_a, 2};

struct record {
    short id;
    short value;
    long total;
};
struct record table[4] = {{0, -1, 10}, {1, -2, 20}, {2, -3, 30}, {3, -4, 40}};

/* Reals in the compiler's single format. */
float ratios[2] = {1.5f, -0.25f};

volatile int done;

void make_heap(void);
void run(void) {
    done = first.value + first.next->value + first.next->next->value;
    make_heap();
}

/* A heap of nodes with guard bytes: a 16-byte header {unused, next, caller, size}, the head guard
   1..16, the data, the tail guard 1..16. The list starts at ZQ7_FirstNode and ends at a node whose
   next field is 0. */
#define GUARD 16
/* An address as the heap's 32-bit words hold it, through the integer of a pointer's width (a
   function: the old compiler cannot fold the casts of a code address into a constant). */
static unsigned long address_of(const void* p) { return (unsigned long)(__SIZE_TYPE__)p; }
#define ADDRESS(p) address_of((const void*)(p))
struct heapnode {
    unsigned long unused, next, caller, size;
};
struct heapnode ZQ7_FirstNode;
unsigned char heap[512];
static struct heapnode* end_node;

static void guard(unsigned char* p) {
    int i;
    for (i = 0; i < GUARD; ++i) p[i] = (unsigned char)(i + 1);
}

static void* allocate(unsigned long size, unsigned long caller) {
    struct heapnode* n = end_node;
    unsigned char* data = (unsigned char*)(n + 1) + GUARD;
    n->caller = caller;
    n->size = size;
    guard((unsigned char*)(n + 1));
    guard(data + size);
    end_node = (struct heapnode*)(data + ((size + 1) & ~1UL) + GUARD);
    end_node->next = 0;
    n->next = ADDRESS(end_node);
    return data;
}

/* Each allocating function gives an address inside itself as the caller. */
void* small_block(void) { return allocate(8, ADDRESS(&small_block) + 2); }
void* large_block(unsigned long size) { return allocate(size, ADDRESS(&large_block) + 2); }

void make_heap(void) {
    unsigned char* third;
    end_node = (struct heapnode*)heap;
    end_node->next = 0;
    ZQ7_FirstNode.next = ADDRESS(end_node);
    small_block();
    large_block(20);
    third = small_block();
    third[8] = 0;   /* writes over the tail guard */
}

/* The routine behind the USR: access class: a device of 12,000 bytes reached only through it. */
struct usr_request {
    unsigned long zero, width, width2, zero2, address, length, zero3, command;
    unsigned char data[4];
};
unsigned char device[12000];
unsigned long usr_runs, usr_last_length;

void usr_serve(struct usr_request* r) {
    unsigned long i;
    ++usr_runs;
    usr_last_length = r->length;
    if (r->address + r->length > sizeof device) {
        r->address = 0x55;   /* the error's detail */
        r->command = 9;
        return;
    }
    for (i = 0; i < r->length; ++i) {
        if (r->command == 5) r->data[i] = device[r->address + i];
        else device[r->address + i] = r->data[i];
    }
    r->command = 0;
}

/* A routine that never returns. */
void usr_hang(void) {
    for (;;) {
    }
}

/* Sleeps once its watchdog word has counted down to 0; the debugger's timer keeps it up. */
volatile unsigned short watchdog;
void watch(void) {
    watchdog = 400;
    while (watchdog != 0) {
        volatile int i;
        for (i = 0; i < 2000; ++i) {
        }
        --watchdog;
    }
}

/* Functions to tag: two plain ones, a caller of both, and one that starts with a relative call. */
__attribute__((noinline)) long square(long x) { return x * x; }
__attribute__((noinline)) long add(long a, long b) { return a + b; }
volatile long tag_result, seven = 7, three = 3;
void tag_main(void) { tag_result = add(square(seven), square(three)) + add(1, 2); }
#if defined(__H8300S__)
__asm__(".global _bsr_first\n_bsr_first:\n\tbsr _square\n\trts\n");
#endif

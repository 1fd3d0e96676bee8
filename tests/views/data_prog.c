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

volatile int done;

void run(void) { done = first.value + first.next->value + first.next->next->value; }

/* C expressions whose results the program stores itself: the HLL engine must give the same values
   for the same texts. The expressions of results[k] are the k-th texts of the test. */

struct node {
    int val;
    struct node *next;
};
struct flags {
    unsigned a : 3;
    int b : 2;
    unsigned c : 5;
};
enum color { RED, GREEN = 5, BLUE };

struct node n2 = {22, 0};
struct node n1 = {11, &n2};
struct node *head = &n1;
int arr[6] = {3, 1, 4, 1, 5, 9};
int idx = 2;
int *p = &arr[1];
int *q = &arr[4];
int neg = -40;
unsigned int big = 40000u;
struct flags s = {5, -1, 17};
enum color col = BLUE;
char ch = 'x';
long results[16];
/* The compiler's own sizes: int, long, a data pointer, a function pointer, struct node. */
unsigned char sizes[5] = {sizeof(int), sizeof(long), sizeof(int *), sizeof(void (*)(void)), sizeof(struct node)};
volatile int sink;

/* Functions the tests call on the target: each argument lands in its own digit. */
int add(int a, int b)
{
    return a + b;
}

int digits3(int a, int b, int c)
{
    return (a << 8) + (b << 4) + c;
}

long widen(long a, int b)
{
    return a + b;
}

int four(int a, int b, int c, int d)
{
    return digits3(a, b, c) + (d << 12);
}

void done(void)
{
    sink = 1;
}

int main(void)
{
    int local = 7;
    results[0] = head->next->val;
    results[1] = arr[idx];
    results[2] = *(p + 2);
    results[3] = q - p;
    results[4] = (unsigned char)neg;
    results[5] = neg >> 2;
    results[6] = big >> 3;
    results[7] = idx > 1 ? arr[0] : arr[5];
    results[8] = sizeof(struct node);
    results[9] = s.b;
    results[10] = s.c;
    results[11] = col;
    results[12] = (arr[5] << 2) - idx + arr[4];
    results[13] = ch;
    results[14] = local;
    done();
    return 0;
}

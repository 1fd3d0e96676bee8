/* C data as a C programmer meets it: a char array with a NUL inside, an enum with a negative
   constant, a float, a list, and calls whose frames the debugger unwinds at entry, at the final
   return and from deep in a recursion. */

enum color { RED, GREEN = 5, BLUE = -3 };
struct inner { short s; char tag[6]; };
struct outer { long id; struct inner in; enum color col; unsigned char bytes[3]; };
struct outer g_out = { 0x12345678L, { -7, "hello" }, BLUE, { 1, 2, 3 } };
enum color g_col = BLUE;
float g_float;
char g_str[12] = "H8 world";
short arr2[2][3];
signed char g_schar = -5;
int g_int = -32000;
struct node { int val; struct node *next; } n2 = { 2, 0 }, n1 = { 1, &n2 }, *g_head = &n1;
long g_many;
int g_rec;

int add(int x, int y)
{
    return x + y;
}

int recurse(int n, long acc)
{
    if (n <= 0)
        return (int)acc;
    return recurse(n - 1, acc + n) + n;
}

long many(int p1, char p2, long p3)
{
    return p1 + p2 + p3;
}

int main(void)
{
    g_many = many(7, 'z', 1000L);
    g_rec = recurse(5, 1L);
    return g_rec;
}

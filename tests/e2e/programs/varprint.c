/* Data of each kind the value printer shows. The program is only loaded, never run: the values
   are its initial data. */
struct node {
    int val;
    struct node *next;
};
struct self {
    int id;
    struct self *me;
};
struct flags {
    unsigned a : 3;
    int b : 2;
};
enum color { RED, GREEN = 5, BLUE, AZURE = 6 };

struct node n2 = {22, 0};
struct node n1 = {11, &n2};
struct node *head = &n1;
struct node *none = 0;
struct self me = {7, &me};
struct flags fl = {5, -1};
int values[5] = {3, 1, 4, 1, 5};
int total = 14;
short minus = -1;
unsigned short ab = 0x4142;
unsigned char seven = 7;
long big = 100000;
long long wide = -2;
enum color col = BLUE;
enum color odd = 9;
char text[8] = "hi you";
char letter = 'A';
char minusc = -1;
signed char schar = 'z';
struct node pairs[3] = {{1, 0}, {20, &n2}, {300, 0}};
char *name = "zq7";
int *pv = &values[1];
int *away = (int *)0x7000;
unsigned char *edge = (unsigned char *)0x6FFF;
int many[10000];
double half = 0.5;
char big128[128];
char big129[129];
/* A typedef and a named union, looked up by their names as a cast or sizeof writes them. */
typedef struct node node_t;
union word { long l; unsigned char c[4]; } word = {0x41424344L};
node_t *typed = &n1;
#ifdef __m68k__
union {
    _Bool b;
    unsigned char c;
} truth = {.c = 2};
_Bool yes = 1;
#endif

void _start(void) {
    for (;;)
        ;
}

/* Static C data of the m68k compiler, read in simulator memory: structures with bit fields, arrays,
   a pointer into an array, reals of the three sizes, a character array and an enumeration. */
struct pt { short x; long y; unsigned char flags : 3; int sign : 4; };
struct pt pts[3] = {{1, 100000, 5, -3}, {-2, -7, 2, 7}, {3, 9, 0, 0}};
float f = 3.25f;
double d = -1.0e300;
long double ld = 2.5L;
int arr[5] = {10, 20, 30, 40, 50};
int *pa = &arr[2];
char name[8] = "zq7";
enum color { RED, GREEN = 5, BLUE } col = BLUE;
void _start(void) { for (;;) {} }

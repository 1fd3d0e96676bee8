/* The demo program: a few functions over a global array, and a loop worth stepping. */

#define COUNT 8

int values[COUNT];
int total;

/* x * x as the sum of the first x odd numbers (the smallest H8 has no multiply for int). */
static int square(int x)
{
    int odd = 1;
    int result = 0;
    while (x-- > 0) {
        result += odd;
        odd += 2;
    }
    return result;
}

int add(int a, int b)
{
    return a + b;
}

/* The loops sit in blocks of their own: the compiler describes a function's locals only then. */
void fill(int n)
{
    {
        int i;
        for (i = 0; i < n; i++)
            values[i] = square(i + 1);
    }
}

int sum(void)
{
    int s = 0;
    {
        int i;
        for (i = 0; i < COUNT; i++)
            s = add(s, values[i]);
    }
    return s;
}

int main(void)
{
    fill(COUNT);
    total = sum();
    return total;
}

/* A program to run under the debugger: calls nested three deep, a loop writing a global on every
   pass, and a global read back. main returns 16 (the sum of 2i + 1 for i = 0..3). */

int counter;
int last;

static int twice(int x)
{
    return x + x;
}

int odd(int x)
{
    int y = twice(x);
    return y + 1;
}

int loop(int n)
{
    int s = 0;
    {
        int i;
        for (i = 0; i < n; i++) {
            s += odd(i);
            counter = i;
        }
    }
    return s;
}

int main(void)
{
    int r = loop(4);
    last = r;
    return last;
}

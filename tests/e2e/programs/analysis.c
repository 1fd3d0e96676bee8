/* A program to analyse from its trace: a recursion six deep run twice (a sum: the smallest CPU
   has no multiplier without the compiler's library), a leaf called ten times
   from a loop, a classifier of odd and even numbers, a branch that is never taken and a function
   that is never called. */

volatile int counter;
int odd, even, never;

int fact(int n)
{
    if (n <= 1)
        return 1;
    return n + fact(n - 1);
}

void leaf(int i)
{
    counter += i;
}

void classify(int x)
{
    if (x & 1)
        odd++;
    else
        even++;
}

void unused(void)
{
    counter = -1;
}

int main(void)
{
    int i, r;
    r = fact(6);
    r += fact(6);
    for (i = 0; i < 10; i++)
        leaf(i);
    for (i = 0; i < 10; i++)
        classify(i);
    if (counter < 0) {
        never = r;
        never++;
    }
    return r;
}

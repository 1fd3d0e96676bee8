/* A program whose recorded run the trace context rebuilds: a loop that calls two levels deep with
   known arguments and writes globals on every pass, long enough for its trace to span several
   blocks of records. main returns the sum of 0..199 = 19900. */

int total;
int history[8];

int twice(int x)
{
    return x + x;
}

int sum(int a, int b)
{
    int s = a + twice(b) - b;
    return s;
}

int main(void)
{
    int i;
    for (i = 0; i < 200; i++) {
        total = sum(total, i);
        history[i & 7] = total;
    }
    return total;
}

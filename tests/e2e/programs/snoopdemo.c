/* A program whose variables the DORORur samples while it runs: counter steps through 0..399 and
   level through 0..3 with it, each value held for a while by a delay loop. */

volatile long counter;
volatile int level;

int main(void)
{
    long i;
    int d;
    for (i = 0; i < 400; i++) {
        counter = i;
        level = (int)(i & 3);
        for (d = 0; d < 20000; d++)
            ;
    }
    return 0;
}

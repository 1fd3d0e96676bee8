/* The list, register and VM tests' program: a table filled by straight-line arithmetic, then a
   counting loop that never ends. */
volatile unsigned short counter;
unsigned short table[16];

static unsigned short next(unsigned short sum, unsigned short i)
{
    return (unsigned short)(sum + (sum << 1) + i);
}

void run(void)
{
    unsigned short i, sum = 1;
    for (i = 0; i < 16; i++) {
        table[i] = sum;
        sum = next(sum, i);
    }
    for (;;) {
        counter++;
        counter ^= 0x55;
    }
}

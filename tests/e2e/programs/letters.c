/* A program for the variable-state chart: a character variable takes the letters 'a' to 'e' in
   turn, each for a while (the count between them keeps each value a stretch of the trace). */

volatile char letter;
volatile int spin;

int main(void)
{
    int i, k;
    for (i = 0; i < 5; i++) {
        letter = 'a' + i;
        for (k = 0; k < 8; k++)
            spin = k;
    }
    return 0;
}

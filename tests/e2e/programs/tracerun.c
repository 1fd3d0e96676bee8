/* A program whose trace the views are compared on: a CRC-16 over a buffer, and a routine copied
   into a data buffer and run from there, then overwritten by another routine and run again, so
   that code the processor ran changes under it while the trace records. */

unsigned char data[64];
unsigned short code[32];
volatile unsigned short crc;
volatile int sum;

int add1(int x) { return x + 1; }
int add3(int x) { return x + 3; }
int routines_end(int x) { return x; }

unsigned short crc16(const unsigned char* p, int n)
{
    unsigned short c = 0xFFFF;
    int i, k;
    for (i = 0; i < n; i++) {
        c ^= (unsigned short)p[i] << 8;
        for (k = 0; k < 8; k++)
            c = (c & 0x8000) ? (unsigned short)((c << 1) ^ 0x1021) : (unsigned short)(c << 1);
    }
    return c;
}

void place(int (*f)(int), int (*to)(int))
{
    const unsigned short* from = (const unsigned short*)f;
    int i, n = ((const char*)to - (const char*)f) / 2;
    for (i = 0; i < n; i++)
        code[i] = from[i];
}

int main(void)
{
    int round, k;
    int (*run)(int) = (int (*)(int))code;
    for (k = 0; k < 64; k++)
        data[k] = (unsigned char)(k * 7 + 3);
    for (round = 0; round < 6; round++) {
        crc = crc16(data, 64);
        data[round] ^= (unsigned char)crc;
        place(add1, add3);
        for (k = 0; k < 2; k++)
            sum = run(sum);
        place(add3, routines_end);
        for (k = 0; k < 2; k++)
            sum = run(sum);
    }
    return sum;
}

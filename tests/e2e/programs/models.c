/* A program for the simulation models: starts the timer at 0x400000, polls its count until 10,
   then sends "hello" through the UART at 0x400100, whose pins are crossed with the UART at
   0x400200, and reads each byte back there. The count seen and the bytes received are left at
   0xF000. */

#define TIMER_COUNT (*(volatile unsigned long *)0x400000)
#define TIMER_CONTROL (*(volatile unsigned long *)0x400004)
#define TX_DATA (*(volatile unsigned char *)0x400100)
#define TX_STATUS (*(volatile unsigned char *)0x400101)
#define RX_DATA (*(volatile unsigned char *)0x400200)
#define RX_STATUS (*(volatile unsigned char *)0x400201)
#define RXFULL 1
#define TXBUSY 2

#define RESULT_COUNT (*(volatile unsigned long *)0xF000)
#define RESULT_TEXT ((volatile char *)0xF004)

int main(void)
{
    static const char text[] = "hello";
    int i;
    TIMER_CONTROL = 1;
    while (TIMER_COUNT < 10)
        ;
    RESULT_COUNT = TIMER_COUNT;
    for (i = 0; text[i]; i++) {
        while (TX_STATUS & TXBUSY)
            ;
        TX_DATA = text[i];
        while (!(RX_STATUS & RXFULL))
            ;
        RESULT_TEXT[i] = RX_DATA;
    }
    RESULT_TEXT[i] = 0;
    return 0;
}

/* A tiny bytecode interpreter for the debugger's VM awareness: vm_step runs the one bytecode at
   vm_ip (a static) and is the VM's stop point; main dispatches until the program returns. The
   program computes local 0 = 2, then through a subroutine (jsr/ret) 2 + 10, then 13. */

unsigned char bc_code[] __attribute__((section(".javabc"))) = {
    0x05,             /* 0x00 iconst_2 */
    0x3B,             /* 0x01 istore_0 */
    0xA8, 0x00, 0x07, /* 0x02 jsr 0x09 */
    0x84, 0x00, 0x01, /* 0x05 iinc 0, 1 */
    0xB1,             /* 0x08 return */
    0x4C,             /* 0x09 astore_1 */
    0x1A,             /* 0x0A iload_0 */
    0x10, 0x0A,       /* 0x0B bipush 10 */
    0x60,             /* 0x0D iadd */
    0x3B,             /* 0x0E istore_0 */
    0xA9, 0x01,       /* 0x0F ret 1 */
};

unsigned char *volatile vm_ip;
volatile long vm_local[4];
volatile long vm_stack[8];
volatile int vm_sp;
volatile int vm_halted;
volatile int vm_count;

static void push(long v) { vm_stack[vm_sp++] = v; }
static long pop(void) { return vm_stack[--vm_sp]; }
static int s16(unsigned char *p) { return (short)((p[0] << 8) | p[1]); }

void __attribute__((noinline)) vm_step(void)
{
    unsigned char *ip = vm_ip;
    unsigned char op = ip[0];
    long a;
    vm_count++;
    if (op >= 0x02 && op <= 0x08) {
        push(op - 0x03);
        vm_ip = ip + 1;
    } else if (op == 0x10) {
        push((signed char)ip[1]);
        vm_ip = ip + 2;
    } else if (op >= 0x1A && op <= 0x1D) {
        push(vm_local[op - 0x1A]);
        vm_ip = ip + 1;
    } else if (op >= 0x3B && op <= 0x3E) {
        vm_local[op - 0x3B] = pop();
        vm_ip = ip + 1;
    } else if (op >= 0x4B && op <= 0x4E) {
        vm_local[op - 0x4B] = pop();
        vm_ip = ip + 1;
    } else if (op == 0x60) {
        a = pop();
        push(pop() + a);
        vm_ip = ip + 1;
    } else if (op == 0x84) {
        vm_local[ip[1]] += (signed char)ip[2];
        vm_ip = ip + 3;
    } else if (op == 0xA8) {
        push((long)(ip + 3));
        vm_ip = ip + s16(ip + 1);
    } else if (op == 0xA9) {
        vm_ip = (unsigned char *)vm_local[ip[1]];
    } else {
        vm_halted = 1;
    }
}

int main(void)
{
    int i;
    for (i = 0; i < 4; i++) vm_local[i] = 0;
    vm_sp = 0;
    vm_halted = 0;
    vm_count = 0;
    vm_ip = bc_code;
    while (!vm_halted) vm_step();
    return (int)vm_local[0];
}

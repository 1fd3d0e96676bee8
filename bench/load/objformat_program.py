#!/usr/bin/env python3
"""Builds the large program of the object-format load benchmark and writes it in every format.

A generated C program of 20 modules with 100 functions each (locals, a structure parameter, about
20 line rows per function: 40,000 rows) is compiled and linked by the cross compiler with COFF
debug information, and the load tests' fixture writers turn the COFF file into IEEE-695, UBROF
(the name-table forms), SYSROF and the HP 64000 family.

usage: objformat_program.py source-dir output-dir
  writes output-dir/prog.coff, prog.ieee, prog.dbg, prog.abs and hp/prog.X (with .L and .A files)
"""
import os
import subprocess
import sys

MODULES, FUNCTIONS, STATEMENTS = 20, 100, 16


def unit(u):
    out = ['struct rec%d { int a; long b; char name[8]; struct rec%d *next; };' % (u, u),
           'int table%d[16];' % u, 'static long total%d;' % u, '']
    for f in range(FUNCTIONS):
        out.append('int fn_%d_%d(struct rec%d *r, int n)' % (u, f, u))
        out.append('{')
        out.append('    int i = n;')
        out.append('    long acc = r->b;')
        for k in range(STATEMENTS):
            out.append('    acc += table%d[(i + %d) & 15] ^ r->a;' % (u, k) if k % 2 else '    i = i * 3 + %d;' % k)
        out.append('    total%d += acc;' % u)
        out.append('    return (int)acc + i;')
        out.append('}')
        out.append('')
    return '\n'.join(out)


def main():
    source, out = sys.argv[1], sys.argv[2]
    demo = os.path.join(source, 'examples', 'demo')
    fixtures = os.path.join(source, 'tests', 'load', 'fixtures')
    os.makedirs(os.path.join(out, 'hp'), exist_ok=True)
    with open(os.path.join(out, 'h8300h.ld'), 'w') as f:
        f.write('OUTPUT_ARCH(h8300h)\nINCLUDE %s\n' % os.path.join(demo, 'demo.ld'))
    objects = []
    run = lambda *args: subprocess.run(args, check=True, cwd=out)
    run('h8300-hms-gcc', '-mh', '-c', os.path.join(demo, 'start.S'), '-o', 'start.o')
    for u in range(MODULES):
        with open(os.path.join(out, 'unit%d.c' % u), 'w') as f:
            f.write(unit(u))
        run('h8300-hms-gcc', '-mh', '-g', '-O0', '-c', 'unit%d.c' % u, '-o', 'unit%d.o' % u)
        objects.append('unit%d.o' % u)
    # The start-up code calls main: one that calls the first function of each module.
    with open(os.path.join(out, 'main.c'), 'w') as f:
        f.write(''.join('struct rec%d; int fn_%d_0(struct rec%d *, int);\n' % (u, u, u) for u in range(MODULES)))
        f.write('int main(void)\n{\n    int s = 0;\n')
        f.write(''.join('    s += fn_%d_0(0, %d);\n' % (u, u) for u in range(MODULES)))
        f.write('    return s;\n}\n')
    run('h8300-hms-gcc', '-mh', '-g', '-O0', '-c', 'main.c', '-o', 'main.o')
    run('h8300-hms-gcc', '-mh', '-nostdlib', '-nostartfiles', '-T', 'h8300h.ld', 'start.o', 'main.o', *objects,
        '-o', 'prog.coff')
    py = sys.executable
    run(py, os.path.join(fixtures, 'ieee695', 'write_ieee695.py'), 'prog.coff', 'prog.ieee')
    run(py, os.path.join(fixtures, 'ubrof', 'write_ubrof.py'), 'prog.coff', 'prog.dbg', '9')
    run(py, os.path.join(fixtures, 'sysrof', 'write_sysrof.py'), 'prog.coff', 'prog.abs', '4', '0x32')
    run(py, os.path.join(fixtures, 'hp64000', 'write_hp64000.py'), 'prog.coff', os.path.join('hp', 'prog'))


if __name__ == '__main__':
    main()

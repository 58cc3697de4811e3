#!/usr/bin/env python3
"""Reference for material expressions: random expressions over numbers, registers and small
tables, parsed with the material grammar (every level groups from the right, constants fold)
and evaluated in single precision. Prints "expression<TAB>value" lines, value as %.9g.

usage: material_reference.py COUNT SEED
"""
import math
import random
import struct
import sys


def f32(x):
    try:
        return struct.unpack('f', struct.pack('f', x))[0]
    except OverflowError:
        return math.copysign(math.inf, x)


TIME = 1.75
PARMS = [f32(0.5 * i - 1.0) for i in range(13)]
REGISTERS = {'time': TIME, 'distance': PARMS[12]}
for i in range(12):
    REGISTERS['parm%d' % i] = PARMS[i]
for i in range(8):
    REGISTERS['global%d' % i] = 0.0

# name -> (values with the first repeated at the end, clamp, snap)
TABLES = {
    'sintable': ([0.0, 1.0, 0.0, -1.0, 0.0], False, False),
    'ramp': ([0.0, 10.0, 0.0], True, False),
    'steps': ([1.0, 2.0, 3.0, 4.0, 1.0], False, True),
}


def lookup(name, index):
    values, clamp, snap = TABLES[name]
    domain = len(values) - 1
    if domain <= 1:
        return 1.0
    if not math.isfinite(index):
        index = 0.0
    if clamp:
        index = f32(index * (domain - 1))
        if index >= domain - 1:
            return values[domain - 1]
        if index <= 0:
            return values[0]
        i = int(index)
        frac = f32(index - i)
    else:
        position = index * domain
        position -= domain * math.floor(position / domain)
        i = int(position)
        frac = f32(position - i)
        i %= domain
    if snap:
        return values[i]
    return f32(f32(values[i] * f32(1.0 - frac)) + f32(values[i + 1] * frac))


def mod_operand(f):
    if f != f:
        return 0
    if f >= 2147483647.0:
        return 2147483647
    if f <= -2147483648.0:
        return -2147483648
    return int(f)


def binary(op, a, b):
    if op == '+':
        return f32(a + b)
    if op == '-':
        return f32(a - b)
    if op == '*':
        return f32(a * b)
    if op == '/':
        if b == 0:
            if a == 0 or a != a:
                return math.nan
            return math.copysign(math.inf, a) * math.copysign(1.0, b)
        return f32(a / b)
    if op == '%':
        x, y = mod_operand(a), mod_operand(b)
        if y == 0:
            y = 1
        if y == -1:
            return 0.0
        r = abs(x) % abs(y)
        return float(-r if x < 0 else r)
    return float({'>': a > b, '>=': a >= b, '<': a < b, '<=': a <= b, '==': a == b, '!=': a != b,
                  '&&': a != 0 and b != 0, '||': a != 0 or b != 0}[op])


LEVELS = {1: ['*', '/', '%'], 2: ['+', '-'], 3: ['>', '>=', '<', '<=', '==', '!='], 4: ['&&', '||']}


class Parser:
    def __init__(self, tokens):
        self.tokens = tokens
        self.pos = 0

    def next(self):
        t = self.tokens[self.pos]
        self.pos += 1
        return t

    def emit(self, a, b, op):
        (ca, va), (cb, vb) = a, b
        if op == '+':
            if ca and va == 0:
                return b
            if cb and vb == 0:
                return a
            return (ca and cb, binary(op, va, vb))
        if op == '*':
            if ca and va == 1:
                return b
            if ca and va == 0:
                return a
            if cb and vb == 1:
                return a
            if cb and vb == 0:
                return b
            return (ca and cb, binary(op, va, vb))
        return (False, binary(op, va, vb))

    def priority(self, p):
        if p == 0:
            return self.term()
        a = self.priority(p - 1)
        if self.pos >= len(self.tokens):
            return a
        t = self.next()
        if t in LEVELS[p]:
            return self.emit(a, self.priority(p), t)
        self.pos -= 1
        return a

    def term(self):
        t = self.next()
        if t == '(':
            v = self.priority(4)
            assert self.next() == ')'
            return v
        if t in REGISTERS:
            return (False, REGISTERS[t])
        if t == '-':
            return (True, f32(-float(self.next())))
        if t in TABLES:
            assert self.next() == '['
            v = self.priority(4)
            assert self.next() == ']'
            return (False, lookup(t, v[1]))
        return (True, f32(float(t)))


NUMBERS = ['0', '1', '2', '3', '0.5', '7.9', '10', '0.25', '100', '3.75']
OPS = sum(LEVELS.values(), [])


def gen_term(rng, depth):
    k = rng.random()
    if depth > 3 or k < 0.35:
        return [rng.choice(NUMBERS)]
    if k < 0.6:
        return [rng.choice(list(REGISTERS))]
    if k < 0.7:
        return ['-', rng.choice(NUMBERS[1:])]
    if k < 0.85:
        return ['('] + gen_expr(rng, depth + 1) + [')']
    return [rng.choice(list(TABLES)), '['] + gen_expr(rng, depth + 1) + [']']


def gen_expr(rng, depth):
    tokens = gen_term(rng, depth)
    for _ in range(rng.randint(0, 3)):
        tokens += [rng.choice(OPS)] + gen_term(rng, depth)
    return tokens


def fmt(v):
    if v != v:
        return 'nan'
    return '%.9g' % v


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        tokens = gen_expr(rng, 0)
        p = Parser(tokens)
        value = p.priority(4)[1]
        assert p.pos == len(tokens)
        print('%s\t%s' % (' '.join(tokens), fmt(value)))


if __name__ == '__main__':
    main()

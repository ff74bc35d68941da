#!/usr/bin/env python3
# Writes two call logs with the given number of calls in all, in append order (dates mostly
# rising, as a real log grows, with some calls entered late), notes with escaped line breaks.
import random, sys

def main(inbound, outbound, calls):
    rnd = random.Random(1996)
    names = ['Harris Ltd', 'Dr. Whitfield', 'Meyer', 'Zoë Ångström', 'Night desk', 'Anna Schmidt',
             'Garage', 'Müller & Söhne', 'Tax office', 'Mum']
    notes = ['', 'Call back re: invoice', 'Order 4711\\r\\nDeliver Friday', 'Left a message',
             'Wants a quote for 12 units\\r\\nSend by mail\\r\\nC:\\\\quotes\\\\2024', 'Wrong number']
    sep = '\x04'
    outs = [open(inbound, 'w', encoding='utf-8', newline=''), open(outbound, 'w', encoding='utf-8', newline='')]
    day = 0
    for i in range(calls):
        if rnd.random() < 0.01:
            day += 1
        d = day - (rnd.randrange(30) if rnd.random() < 0.05 else 0)
        year, rest = 1990 + d // 372, d % 372
        month, dom = rest // 31 + 1, rest % 31 + 1
        h, m, s = rnd.randrange(24), rnd.randrange(60), rnd.randrange(60)
        e = (h * 3600 + m * 60 + s + rnd.randrange(1, 3600)) % 86400
        line = '%4d%02d%02d%s%02d%02d%02d%s%02d%02d%02d%s%s%s%s%s%s%s%s\r\n' % (
            year, month, dom, sep, h, m, s, sep, e // 3600, e // 60 % 60, e % 60, sep,
            '*' if rnd.random() < 0.2 else ' ', sep, '%03d-%04d' % (rnd.randrange(1000), rnd.randrange(10000)), sep,
            rnd.choice(names), sep, rnd.choice(notes))
        outs[0 if rnd.random() < 0.55 else 1].write(line)
    for f in outs:
        f.close()

if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))

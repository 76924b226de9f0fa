#!/usr/bin/env python3
"""Drives the application on a machine without a display: start it with
QT_QPA_PLATFORM=vnc:size=1400x900:port=5901 and send keys, clicks and screenshots
through Qt's VNC server (RFB 3.3, no password, raw pixels).
Usage: vnc_drive.py [--port N] cmd [args] [cmd [args]...]
  shot FILE.png        full-screen screenshot
  key NAME             Tab, Return, Escape, Up, Down, Left, Right, space, BackSpace, F5, ...
                       modifiers with '+': ctrl+a, shift+Tab, alt+Left
  type TEXT            types ASCII text
  click X Y            left click
  wait SECONDS
"""
import socket, struct, sys, time, zlib

KEYS = {'Tab': 0xff09, 'Return': 0xff0d, 'Escape': 0xff1b, 'BackSpace': 0xff08, 'Delete': 0xffff,
        'Left': 0xff51, 'Up': 0xff52, 'Right': 0xff53, 'Down': 0xff54, 'Home': 0xff50, 'End': 0xff57,
        'PageUp': 0xff55, 'PageDown': 0xff56, 'space': 0x20, 'shift': 0xffe1, 'ctrl': 0xffe3,
        'alt': 0xffe9, 'meta': 0xffe7}
for i in range(1, 13):
    KEYS['F%d' % i] = 0xffbd + i


def recvall(s, n):
    b = b''
    while len(b) < n:
        c = s.recv(n - len(b))
        if not c:
            raise EOFError
        b += c
    return b


class Rfb:
    def __init__(self, port):
        self.s = socket.create_connection(('127.0.0.1', port))
        ver = recvall(self.s, 12)
        self.s.sendall(b'RFB 003.003\n')
        sec = struct.unpack('>I', recvall(self.s, 4))[0]
        if sec != 1:
            raise RuntimeError('security %d' % sec)
        self.s.sendall(b'\x01')
        w, h = struct.unpack('>HH', recvall(self.s, 4))
        pf = recvall(self.s, 16)
        nlen = struct.unpack('>I', recvall(self.s, 4))[0]
        recvall(self.s, nlen)
        self.w, self.h = w, h
        # 32 bpp, depth 24, little endian, true colour, r/g/b max 255, shifts 16/8/0
        self.s.sendall(struct.pack('>BxxxBBBBHHHBBBxxx', 0, 32, 24, 0, 1, 255, 255, 255, 16, 8, 0))
        self.s.sendall(struct.pack('>BxHi', 2, 1, 0))  # raw only

    def keysym(self, name):
        if name in KEYS:
            return KEYS[name]
        if len(name) == 1:
            c = ord(name)
            return c if c < 0x100 else 0x01000000 | c
        raise KeyError(name)

    def key(self, combo):
        parts = combo.split('+') if len(combo) > 1 else [combo]
        syms = [self.keysym(p) for p in parts]
        for k in syms:
            self.s.sendall(struct.pack('>BBxxI', 4, 1, k))
        for k in reversed(syms):
            self.s.sendall(struct.pack('>BBxxI', 4, 0, k))
        time.sleep(0.15)

    def type(self, text):
        for ch in text:
            k = self.keysym(ch)
            if ch.isupper() or ch in '~!@#$%^&*()_+{}|:"<>?':
                self.s.sendall(struct.pack('>BBxxI', 4, 1, KEYS['shift']))
            self.s.sendall(struct.pack('>BBxxI', 4, 1, k))
            self.s.sendall(struct.pack('>BBxxI', 4, 0, k))
            if ch.isupper() or ch in '~!@#$%^&*()_+{}|:"<>?':
                self.s.sendall(struct.pack('>BBxxI', 4, 0, KEYS['shift']))
            time.sleep(0.02)
        time.sleep(0.15)

    def click(self, x, y, button=1):
        self.s.sendall(struct.pack('>BBHH', 5, 0, x, y))
        self.s.sendall(struct.pack('>BBHH', 5, button, x, y))
        time.sleep(0.05)
        self.s.sendall(struct.pack('>BBHH', 5, 0, x, y))
        time.sleep(0.2)

    def shot(self, path):
        fb = bytearray(self.w * self.h * 4)
        self.s.sendall(struct.pack('>BBHHHH', 3, 0, 0, 0, self.w, self.h))
        got = False
        while not got:
            t = recvall(self.s, 1)[0]
            if t == 0:
                recvall(self.s, 1)
                n = struct.unpack('>H', recvall(self.s, 2))[0]
                for _ in range(n):
                    x, y, w, h, enc = struct.unpack('>HHHHi', recvall(self.s, 12))
                    data = recvall(self.s, w * h * 4)
                    for row in range(h):
                        o = ((y + row) * self.w + x) * 4
                        fb[o:o + w * 4] = data[row * w * 4:(row + 1) * w * 4]
                got = True
            elif t == 2:
                pass
            elif t == 3:
                ln = struct.unpack('>xxxI', recvall(self.s, 7))[0]
                recvall(self.s, ln)
            elif t == 1:
                _, _, n = struct.unpack('>BHH', recvall(self.s, 5))
                recvall(self.s, n * 6)
        raw = bytearray()
        for row in range(self.h):
            raw.append(0)
            line = fb[row * self.w * 4:(row + 1) * self.w * 4]
            out = bytearray(self.w * 3)
            out[0::3] = line[2::4]
            out[1::3] = line[1::4]
            out[2::3] = line[0::4]
            raw += out
        def chunk(tag, data):
            return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff)
        png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 2, 0, 0, 0)) \
            + chunk(b'IDAT', zlib.compress(bytes(raw), 6)) + chunk(b'IEND', b'')
        open(path, 'wb').write(png)


def main(argv):
    port = 5900
    if argv[:1] == ['--port']:
        port = int(argv[1]); argv = argv[2:]
    r = Rfb(port)
    i = 0
    while i < len(argv):
        c = argv[i]
        if c == 'shot':
            time.sleep(0.4); r.shot(argv[i + 1]); i += 2
        elif c == 'key':
            r.key(argv[i + 1]); i += 2
        elif c == 'type':
            r.type(argv[i + 1]); i += 2
        elif c == 'click':
            r.click(int(argv[i + 1]), int(argv[i + 2])); i += 3
        elif c == 'wait':
            time.sleep(float(argv[i + 1])); i += 2
        else:
            raise SystemExit('unknown ' + c)


if __name__ == '__main__':
    main(sys.argv[1:])

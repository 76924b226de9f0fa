#!/usr/bin/env python3
"""Lists the names that two source files of one library both define in an anonymous namespace
(or as file statics): the libraries build as unity batches, where such names meet in one
translation unit. Which files share a batch changes as files are added, so every repeat counts.
Usage: check_unity_names.py <source root>; exits 1 when a name repeats."""
import os, re, sys, collections
root = sys.argv[1] if len(sys.argv) > 1 else 'src'
lib_of = {}
for d, _, files in os.walk(root):
    if 'CMakeLists.txt' not in files: continue
    text = open(os.path.join(d, 'CMakeLists.txt')).read()
    for m in re.finditer(r'target_sources\((\w+)\s+PRIVATE(.*?)\)', text, re.S):
        for f in m.group(2).split():
            if f.endswith('.cpp'): lib_of[os.path.normpath(os.path.join(d, f))] = m.group(1)
defs = collections.defaultdict(list)
ident = r'[A-Za-z_]\w*'
for path, lib in lib_of.items():
    if not os.path.exists(path): continue
    lines = open(path, encoding='utf-8').read().split('\n')
    depth = 0; anon_depths = []; i = 0
    while i < len(lines):
        line = lines[i]; s = line.strip()
        in_anon = bool(anon_depths) and depth == anon_depths[-1]
        top_static = depth == 0 or (depth >= 1 and line.startswith('static '))
        cand = None
        if line and not line[0].isspace() and not s.startswith(('//', '#', '}', 'namespace', 'template', 'using namespace')) and (in_anon or line.startswith('static ')):
            # gather the declaration up to { ; or = (multi-line)
            decl = line; j = i
            while not re.search(r'[{;=]', decl) and j + 1 < len(lines):
                j += 1; decl += ' ' + lines[j].strip()
            m = re.match(r'(?:static\s+)?(?:struct|class|enum(?:\s+class)?)\s+(' + ident + ')', decl)
            if m: cand = ('type', m.group(1), '')
            elif re.match(r'using\s+(' + ident + r')\s*=', decl):
                cand = ('type', re.match(r'using\s+(' + ident + ')', decl).group(1), '')
            else:
                head = re.split(r'[{;=]', decl, 1)[0]
                if '(' in head:
                    m = re.search(r'(' + ident + r')\s*\((.*)\)\s*(const)?\s*$', head.strip())
                    if m: cand = ('func', m.group(1), re.sub(r'\s+', ' ', m.group(2)))
                else:
                    m = re.search(r'(' + ident + r')\s*(\[[^\]]*\])?\s*$', head.strip())
                    if m: cand = ('var', m.group(1), '')
        if cand: defs[(lib, cand[0], cand[1], cand[2])].append(path)
        # brace tracking (ignores braces in strings/comments roughly)
        code = re.sub(r'"(?:\\.|[^"\\])*"', '""', line.split('//')[0])
        code = re.sub(r"'(?:\\.|[^'\\])'", "''", code)
        if re.match(r'\s*namespace\s*\{', code): anon_depths.append(depth + 1)
        for ch in code:
            if ch == '{': depth += 1
            elif ch == '}':
                if anon_depths and depth == anon_depths[-1]: anon_depths.pop()
                depth -= 1
        i += 1
bad = 0
for (lib, kind, name, sig), paths in sorted(defs.items()):
    if len(set(paths)) > 1 and name not in ('main',):
        bad += 1
        print(f'{lib} {kind} {name}({sig})' if kind == 'func' else f'{lib} {kind} {name}', ':', ' '.join(sorted(set(paths))))
sys.exit(1 if bad else 0)

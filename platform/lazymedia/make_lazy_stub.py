#!/usr/bin/env python3
"""Writes the assembly of a lazily loaded shared library: one entry per function the library
exports, each a jump through a slot. A slot starts on a thunk that asks lazy_library_resolve()
to open the library and fill every slot of its table, then goes on to the real function with the
caller's registers as they were.

    make_lazy_stub.py LIBRARY.so PREFIX OUT.S [OPEN-AS]

LIBRARY.so is the file the linker would take; its SONAME is what gets opened at run time unless
OPEN-AS names another file. PREFIX names the table (PREFIX_lazy_table).
"""
import re
import subprocess
import sys


def soname_of(path):
    out = subprocess.run(["readelf", "-d", path], check=True, capture_output=True, text=True).stdout
    m = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", out)
    if not m:
        sys.exit(f"make_lazy_stub: {path} has no SONAME")
    return m.group(1)


def functions_of(path):
    out = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", path],
                         check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or parts[1] not in ("T", "W", "i"):
            continue
        name = parts[0].split("@")[0]
        if re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
            names.add(name)
    if not names:
        sys.exit(f"make_lazy_stub: {path} exports no function")
    return sorted(names)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    library, prefix, output = sys.argv[1:4]
    soname = sys.argv[4] if len(sys.argv) == 5 else soname_of(library)
    names = functions_of(library)
    table = f"{prefix}_lazy_table"
    s = [f"# Generated from {library} ({soname}); do not edit.",
         '\t.section .note.GNU-stack,"",@progbits',
         "\t.text"]
    for i, name in enumerate(names):
        # The entry the program calls: the slot holds the thunk until the library is open.
        s += [f"\t.globl {name}", f"\t.hidden {name}", f"\t.type {name}, @function",
              "\t.p2align 4", f"{name}:", f"\tjmp *{prefix}_lazy_slots+{8 * i}(%rip)",
              f"\t.size {name}, .-{name}"]
    for i in range(len(names)):
        s += [f"{prefix}_lazy_thunk_{i}:", f"\tmovl ${i}, %r11d", f"\tjmp {prefix}_lazy_open"]
    # Saves every register a call may pass arguments in (al counts the vector registers of a
    # variadic call), asks the resolver for the function and jumps to it as if called directly.
    s += [f"\t.type {prefix}_lazy_open, @function",
          f"{prefix}_lazy_open:",
          "\t.cfi_startproc",
          "\tpushq %rbp", "\t.cfi_def_cfa_offset 16", "\t.cfi_offset %rbp, -16",
          "\tmovq %rsp, %rbp", "\t.cfi_def_cfa_register %rbp",
          "\tpushq %rdi", "\tpushq %rsi", "\tpushq %rdx", "\tpushq %rcx",
          "\tpushq %r8", "\tpushq %r9", "\tpushq %rax", "\tpushq %r11",
          "\tsubq $128, %rsp"]
    s += [f"\tmovdqu %xmm{k}, {16 * k}(%rsp)" for k in range(8)]
    s += [f"\tleaq {table}(%rip), %rdi", "\tmovl %r11d, %esi",
          "\tcall lazy_library_resolve@PLT",
          "\tmovq %rax, 128(%rsp)"]  # over the saved r11: the place to go on to
    s += [f"\tmovdqu {16 * k}(%rsp), %xmm{k}" for k in range(8)]
    s += ["\taddq $128, %rsp",
          "\tpopq %r11", "\tpopq %rax", "\tpopq %r9", "\tpopq %r8",
          "\tpopq %rcx", "\tpopq %rdx", "\tpopq %rsi", "\tpopq %rdi",
          "\tpopq %rbp", "\t.cfi_def_cfa %rsp, 8",
          "\tjmp *%r11",
          "\t.cfi_endproc",
          f"\t.size {prefix}_lazy_open, .-{prefix}_lazy_open"]
    # The table the resolver fills: soname, count, names, slots, handle.
    s += ["\t.section .rodata.str1.1,\"aMS\",@progbits,1",
          f"{prefix}_lazy_soname:", f'\t.string "{soname}"']
    s += [f"{prefix}_lazy_name_{i}:\n\t.string \"{name}\"" for i, name in enumerate(names)]
    s += ["\t.section .data.rel.ro,\"aw\"", "\t.p2align 3", f"{prefix}_lazy_names:"]
    s += [f"\t.quad {prefix}_lazy_name_{i}" for i in range(len(names))]
    s += ["\t.data", "\t.p2align 3", f"{prefix}_lazy_slots:"]
    s += [f"\t.quad {prefix}_lazy_thunk_{i}" for i in range(len(names))]
    s += [f"\t.globl {table}", f"\t.hidden {table}", f"\t.type {table}, @object",
          f"{table}:",
          f"\t.quad {prefix}_lazy_soname", f"\t.quad {len(names)}",
          f"\t.quad {prefix}_lazy_names", f"\t.quad {prefix}_lazy_slots", "\t.quad 0",
          f"\t.size {table}, 40"]
    with open(output, "w") as f:
        f.write("\n".join(s) + "\n")


if __name__ == "__main__":
    main()

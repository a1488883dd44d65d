"""The machine a Windows program is for, from its PE header: what the Wine loader is chosen by
(wine_loader.py) and what the release zip's programs must be (release_zip.py)."""

import struct

# The PE header's machine field.
MACHINES = {0x8664: "x86-64", 0x14C: "i386"}


def machine_of(program: str) -> str:
    """"i386" or "x86-64", from the PE header of program. Raises LookupError for anything else."""
    try:
        with open(program, "rb") as file:
            head = file.read(4096)
    except OSError as failure:
        raise LookupError(f"cannot read {program}: {failure.strerror}") from None
    if len(head) < 0x40 or head[:2] != b"MZ":
        raise LookupError(f"{program} is not a Windows program (no MZ header)")
    (pe_at,) = struct.unpack_from("<I", head, 0x3C)
    if pe_at + 6 > len(head) or head[pe_at:pe_at + 4] != b"PE\0\0":
        raise LookupError(f"{program} is not a Windows program (no PE header)")
    (machine,) = struct.unpack_from("<H", head, pe_at + 4)
    if machine not in MACHINES:
        raise LookupError(f"{program} is for machine 0x{machine:04x}, neither i386 nor x86-64")
    return MACHINES[machine]

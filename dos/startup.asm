; Start of the DOS viewer, a COM image: DOS has loaded the file at 0100h
; with CS = DS = ES = SS and SP near the top of the segment. The C++ code is
; real-mode code with 32-bit operands: it addresses its stack through ESP,
; so the upper half of ESP must be zero. Its calls and returns are 16-bit
; ones, but for the routines that take arguments on the stack. Its zero-initialised data lies in the program
; segment prefix, over the file control blocks and the command tail, and is
; cleared here.
bits 16
section .text.entry progbits alloc exec nowrite align=1

extern pagina_main
extern bss_start
extern bss_length
global _start

_start:
        cld
        mov di, bss_start
        mov cx, bss_length
        xor ax, ax
        rep stosb
        movzx esp, sp
        call pagina_main
        int 20h

section .note.GNU-stack noalloc noexec nowrite progbits

; KEYFEED.COM: runs VIEWER.COM with the keyboard service served from a key
; list, the way a keyboard would reach INT 16h, and keeps a picture of the
; text screen at every key the viewer waits for.
;
;   KEYS.BIN  the keys, one word each as INT 16h gives them (AH scan code,
;             AL character code); when they are used up, Esc follows
;   SNAP.BIN  a word with the number of pictures, a word with the EXEC
;             result (0 ran, else the DOS error), then the pictures, each
;             the bytes of B800:0000 (character and attribute of the
;             SCREEN_COLUMNS x SCREEN_ROWS cells, given by the build from
;             console/pc_screen.h) and the cursor's row and column. The last picture is
;             the screen after the viewer ended.
;
; Each picture is written to SNAP.BIN when it is taken, with this program's
; PSP made the current one for the write, so a run may wait for any number
; of keys. Before the viewer starts the screen is blanked in 07h and the
; cursor put at the top left, so every run starts from the same screen.
bits 16
org 100h

MAX_KEYS   equ 1024
SCREEN_BYTES equ SCREEN_ROWS * SCREEN_COLUMNS * 2
ESC_KEY    equ 011Bh

start:
        mov sp, stack_top
        ; keep only this program's own memory, so that the viewer can load
        mov bx, (program_end - start + 100h + 15) / 16
        mov ah, 4Ah
        int 21h
        jc fail

        call read_keys
        call open_snapshots
        call blank_screen
        call hook_keyboard
        call run_viewer
        call unhook_keyboard
        call take_shot
        call close_snapshots
        mov ax, 4C00h
        int 21h
fail:
        mov ax, 4C01h
        int 21h

read_keys:
        mov dx, keys_name
        mov ax, 3D00h
        int 21h
        jc .none
        mov bx, ax
        mov cx, MAX_KEYS * 2
        mov dx, key_list
        mov ah, 3Fh
        int 21h
        jc .close
        shr ax, 1
        mov [key_count], ax
.close:
        mov ah, 3Eh
        int 21h
.none:
        ret

; SNAP.BIN with room for its two header words.
open_snapshots:
        mov dx, snap_name
        xor cx, cx
        mov ah, 3Ch
        int 21h
        jc fail
        mov [snap_handle], ax
        mov bx, ax
        mov dx, shot_count
        mov cx, 4
        mov ah, 40h
        int 21h
        ret

close_snapshots:
        mov bx, [snap_handle]
        mov ax, 4200h
        xor cx, cx
        xor dx, dx
        int 21h
        mov dx, shot_count
        mov cx, 4
        mov ah, 40h
        int 21h
        mov ah, 3Eh
        int 21h
        ret

blank_screen:
        mov ax, 0600h
        mov bh, 07h
        xor cx, cx
        mov dh, SCREEN_ROWS - 1
        mov dl, SCREEN_COLUMNS - 1
        int 10h
        mov ah, 02h
        xor bh, bh
        xor dx, dx
        int 10h
        ret

hook_keyboard:
        mov ax, 3516h
        int 21h
        mov [old_keyboard], bx
        mov [old_keyboard + 2], es
        push cs
        pop es
        mov dx, keyboard
        mov ax, 2516h
        int 21h
        ret

unhook_keyboard:
        push ds
        lds dx, [old_keyboard]
        mov ax, 2516h
        int 21h
        pop ds
        ret

run_viewer:
        mov [exec_block + 4], cs
        mov [exec_block + 8], cs
        mov [exec_block + 12], cs
        mov [saved_sp], sp
        mov bx, exec_block
        mov dx, viewer_name
        mov ax, 4B00h
        int 21h
        cli
        mov bx, cs
        mov ss, bx
        mov sp, [cs:saved_sp]
        sti
        mov ds, bx
        mov es, bx
        jnc .ran
        mov [exec_result], ax
.ran:
        ret

; The keyboard service: functions 00h and 10h (read) give the next key of
; the list after taking a picture; 01h and 11h (peek) report it as waiting;
; everything else goes to the BIOS.
keyboard:
        cmp ah, 00h
        je .read
        cmp ah, 10h
        je .read
        cmp ah, 01h
        je .peek
        cmp ah, 11h
        je .peek
        jmp far [cs:old_keyboard]
.read:
        call take_shot
        call peek_key
        inc word [cs:key_next]
        iret
.peek:
        call peek_key
        push bp
        mov bp, sp
        and word [bp + 6], 0FFBFh   ; ZF clear: a key is waiting
        pop bp
        iret

; AX: the next key of the list, or Esc when the list is used up.
peek_key:
        push bx
        mov ax, ESC_KEY
        mov bx, [cs:key_next]
        cmp bx, [cs:key_count]
        jae .done
        shl bx, 1
        mov ax, [cs:key_list + bx]
.done:
        pop bx
        ret

; Appends the text screen and the cursor of page 0 to SNAP.BIN.
take_shot:
        push ax
        push bx
        push cx
        push dx
        push ds
        push cs
        pop ds
        inc word [shot_count]
        mov ah, 03h
        xor bh, bh
        int 10h
        mov [cursor], dh
        mov [cursor + 1], dl
        mov ah, 51h                 ; the running program's PSP, put back after
        int 21h
        mov [caller_psp], bx
        mov bx, cs
        mov ah, 50h
        int 21h
        mov bx, [snap_handle]
        push 0B800h
        pop ds
        xor dx, dx
        mov cx, SCREEN_BYTES
        mov ah, 40h
        int 21h
        push cs
        pop ds
        mov dx, cursor
        mov cx, 2
        mov ah, 40h
        int 21h
        mov bx, [caller_psp]
        mov ah, 50h
        int 21h
        pop ds
        pop dx
        pop cx
        pop bx
        pop ax
        ret

viewer_name:  db "VIEWER.COM", 0
keys_name:    db "KEYS.BIN", 0
snap_name:    db "SNAP.BIN", 0
command_tail: db 0, 0Dh
blank_fcb:    db 0
              times 11 db ' '
              times 25 db 0
exec_block:   dw 0                  ; the environment: a copy of this one
              dw command_tail, 0
              dw blank_fcb, 0
              dw blank_fcb, 0

align 2
old_keyboard: dd 0
saved_sp:     dw 0
snap_handle:  dw 0
caller_psp:   dw 0
key_count:    dw 0
key_next:     dw 0
shot_count:   dw 0                  ; written out with exec_result after it
exec_result:  dw 0
cursor:       db 0, 0
key_list:     times MAX_KEYS dw 0
              times 256 dw 0
stack_top:
program_end:

# POLLKEYS.COM: a DOS program that waits at a prompt as a door does, for the emulator's
# figures beside the door's. It prints a prompt, then polls in a loop: INT 16h AH=01h (is
# a key waiting?) and INT 21h AH=2Ch (the time of day, which a door reads for its idle and
# time limits), over and over, with no idle call; a key ends it (taken with INT 16h AH=00h,
# then INT 21h AH=4Ch, exit status 0).
#
# GNU as in 16-bit mode: `as --32 -o pollkeys.o pollkeys.s`, then
# `objcopy -O binary -j .text pollkeys.o POLLKEYS.COM`. A .COM file is loaded at offset
# 100h of its segment, so the one address in it (the prompt's) is an offset from the start
# plus 100h, which the assembler works out without a link step.
        .code16
        .text
        .globl  start
start:
        movb    $0x09, %ah                      # display the string at DS:DX up to '$'
        movw    $(prompt - start + 0x100), %dx
        int     $0x21
poll:
        movb    $0x01, %ah                      # a key waiting? ZF clear when one is
        int     $0x16
        jnz     key
        movb    $0x2C, %ah                      # the time of day into CX and DX
        int     $0x21
        jmp     poll
key:
        movb    $0x00, %ah                      # take the key
        int     $0x16
        movw    $0x4C00, %ax                    # end with exit status 0
        int     $0x21
prompt:
        .ascii  "Enter Command? $"

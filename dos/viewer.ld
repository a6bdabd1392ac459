/* The DOS viewer stub: a flat image loaded at 0100h of its segment. Code
   comes first, entry at 0100h, then the constants and the data, and last
   the 80-byte banner that the image builder fills. The document image lies
   at the larger of the stub's end and the base the shipped images use.

   dos_load_location and image_base_location come from
   document/image_layout.h, given by the build (--defsym).

   The zero-initialised data takes no room in the file: it lies in the
   program segment prefix, over the two file control blocks and the
   command tail (005Ch to 00FFh), which the viewer never reads and no DOS
   service it calls writes. The startup code clears it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = dos_load_location;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata . : SUBALIGN(1) { *(.rodata .rodata.*) }
    .data . : SUBALIGN(1) { *(.data .data.*) }
    .banner . : SUBALIGN(1) { KEEP(*(.banner)) }
    stub_end = .;
    image_location = MAX(stub_end, image_base_location);

    .bss 0x005C (NOLOAD) : SUBALIGN(1) {
        bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        bss_end = .;
    }
    bss_length = bss_end - bss_start;
    ASSERT(bss_end <= 0x0100, "the zero-initialised data outgrows the program segment prefix")

    /* Nothing runs before pagina_main: the core's static data is plain
       data, and a constructor would be a fault. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run in the DOS build")

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
        *(.fini_array .fini_array.* .dtors .dtors.*)
    }
}

// The check of the gravity kernels' object code disassembles this object too (it is never
// run): Faulting holds the vector moves that fault on an address not aligned to the vector's
// size, as a 32- or 64-byte vector on Windows' 16-byte-aligned stack is; Safe holds moves of
// the same vectors that take any address, and aligned ones that the stack's alignment covers.
// The check must find each move of the first and none of the second.
extern "C" void Faulting() {
  asm volatile(
      "vmovaps %%ymm0, 0x20(%%rsp)\n\t"
      "vmovapd 0x40(%%rsp), %%zmm1\n\t"
      "vmovdqa %%ymm2, (%%rcx)\n\t"
      "vmovdqa32 %%zmm3, 0x40(%%rsp)%{%%k1%}\n\t"
      "vmovdqa64 0x80(%%rip), %%zmm4\n\t"
      "vmovntps %%ymm5, (%%rdx)\n\t"
      "vmovntdqa (%%rdx), %%zmm6\n\t" ::
          : "memory");
}

extern "C" void Safe() {
  asm volatile(
      "vmovups %%ymm0, 0x20(%%rsp)\n\t"
      "vmovupd 0x40(%%rsp), %%zmm1\n\t"
      "vmovdqu64 %%zmm3, 0x40(%%rsp)%{%%k1%}\n\t"
      "vmovaps %%xmm0, 0x10(%%rsp)\n\t"
      "vmovaps %%ymm1, %%ymm0\n\t"
      "vmovdqa64 %%zmm2, %%zmm3\n\t" ::
          : "memory");
}

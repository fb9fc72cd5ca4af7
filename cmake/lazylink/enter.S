// The first call of a function of a lazily loaded library comes here, with the function's index
// pushed above the caller's return address. Every register that can carry an argument is kept,
// the function is looked up (palodrem_lazy_resolve fills in its table entry) and the call goes on
// to it as if it had been made there directly.
    .text
    .globl palodrem_lazy_enter
    .hidden palodrem_lazy_enter
    .type palodrem_lazy_enter, @function
palodrem_lazy_enter:
    .cfi_startproc
    .cfi_adjust_cfa_offset 8
    pushq %rbp
    .cfi_adjust_cfa_offset 8
    .cfi_offset %rbp, -24
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax           // the vector register count of a variadic call
    pushq %r10           // a static chain
    subq $128, %rsp
    andq $-16, %rsp
    movdqa %xmm0, 0(%rsp)
    movdqa %xmm1, 16(%rsp)
    movdqa %xmm2, 32(%rsp)
    movdqa %xmm3, 48(%rsp)
    movdqa %xmm4, 64(%rsp)
    movdqa %xmm5, 80(%rsp)
    movdqa %xmm6, 96(%rsp)
    movdqa %xmm7, 112(%rsp)
    movq 8(%rbp), %rdi   // the index
    call palodrem_lazy_resolve
    movq %rax, %r11
    movdqa 0(%rsp), %xmm0
    movdqa 16(%rsp), %xmm1
    movdqa 32(%rsp), %xmm2
    movdqa 48(%rsp), %xmm3
    movdqa 64(%rsp), %xmm4
    movdqa 80(%rsp), %xmm5
    movdqa 96(%rsp), %xmm6
    movdqa 112(%rsp), %xmm7
    leaq -64(%rbp), %rsp
    popq %r10
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    popq %rbp
    .cfi_def_cfa %rsp, 16
    addq $8, %rsp        // the index
    .cfi_def_cfa %rsp, 8
    jmp *%r11
    .cfi_endproc
    .size palodrem_lazy_enter, .-palodrem_lazy_enter

    .section .note.GNU-stack,"",@progbits

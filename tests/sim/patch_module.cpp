// A loadable object with one board access that can be patched: a 2-byte
// load followed by padding. zm_load(mem, reg, flags) returns what it loaded.
asm(R"(
	.text
	.p2align 6
	.globl zm_load
	.type zm_load, @function
zm_load:
	.globl zm_load_site
zm_load_site:
	movl (%rdi), %eax
	ret
	.size zm_load, .-zm_load
	.p2align 6
)");

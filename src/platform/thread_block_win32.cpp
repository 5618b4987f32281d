/*
 * Returns the current thread's 32-bit block address, kept at fs:0x18.
 */
#include "platform/thread_block.h"

void* CurrentThreadBlock() {
  void* block;
  __asm__ __volatile__("movl %%fs:0x18, %0" : "=r"(block));
  return block;
}

; Recursive script calls, as bytecode in the forms another producer writes:
; constants as doubles, argument0 read through self.
        push.d 35
        conv.d.v
        call.i fib 1
        ret.v

#define fib
        push.v self.argument0
        push.d 2
        slt.d.v
        bf recurse
        push.v self.argument0
        ret.v
recurse:
        push.v self.argument0
        push.d 1
        sub.d.v
        call.i fib 1
        push.v self.argument0
        push.d 2
        sub.d.v
        call.i fib 1
        add.v.v
        ret.v

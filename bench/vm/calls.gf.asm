; calls in the generic forms of a game file: argument0 read through self,
; constants made values before they meet one, a comparison of a real with a
; value.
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
        conv.d.v
        sub.v.v
        call.i fib 1
        push.v self.argument0
        push.d 2
        conv.d.v
        sub.v.v
        call.i fib 1
        add.v.v
        ret.v

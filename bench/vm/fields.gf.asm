; fields in the generic forms of a game file: every operand a value (a
; constant that meets a variable is pushed as a real and made a value),
; every store pop.v.v, comparisons of a real with a value.
        push.i -3
        pushenv clear_next
clear:  push.d 0
        conv.d.v
        pop.v.v self.v
clear_next:
        popenv clear
        push.d 0
        conv.d.v
        pop.v.v global.total
        push.d 0
        conv.d.v
        pop.v.v local.r
again:  push.v local.r
        push.d 200000
        slt.d.v
        bf done
        push.i -3
        pushenv each_next
each:   push.v self.v
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v self.v
        push.v global.total
        push.v self.v
        add.v.v
        pop.v.v global.total
each_next:
        popenv each
        push.v local.r
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.r
        b again
done:   push.v global.total
        ret.v

; modloop in the generic forms of a game file: locals read with push.v and
; written with pop.v.v, constants made values before they meet one.
        push.d 0
        conv.d.v
        pop.v.v local.s
        push.d 0
        conv.d.v
        pop.v.v local.i
test:   push.v local.i
        push.d 30000000
        slt.d.v
        bf done
        push.v local.s
        push.v local.i
        push.d 7
        conv.d.v
        mul.v.v
        push.d 13
        conv.d.v
        mod.v.v
        push.v local.i
        push.d 3
        conv.d.v
        rem.v.v
        add.v.v
        add.v.v
        pop.v.v local.s
        push.v local.i
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.i
        b test
done:   push.v local.s
        ret.v

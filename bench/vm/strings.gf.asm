; strings in the generic forms of a game file: texts and numbers made values
; before they meet one, every store pop.v.v.
        push.s ""
        conv.s.v
        pop.v.v local.t
        push.d 0
        conv.d.v
        pop.v.v local.n
        push.d 0
        conv.d.v
        pop.v.v local.k
        push.d 0
        conv.d.v
        pop.v.v local.i
test:   push.v local.i
        push.d 10000000
        slt.d.v
        bf done
        push.v local.t
        push.s "ab"
        conv.s.v
        add.v.v
        pop.v.v local.t
        push.v local.t
        push.s "abababab"
        seq.s.v
        bf counted
        push.v local.n
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.n
counted:
        push.v local.k
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.k
        push.v local.k
        push.d 16
        seq.d.v
        bf next
        push.d 0
        conv.d.v
        pop.v.v local.k
        push.s ""
        conv.s.v
        pop.v.v local.t
next:   push.v local.i
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.i
        b test
done:   push.v local.n
        ret.v

; array2d in the generic forms of a game file: locals read with push.v and
; written with pop.v.v, constants made values before they meet one, the
; element at the local array's instance (-7) and the packed index
; row * 32000 + column on the stack.
        push.d 0
        conv.d.v
        pop.v.v local.s
        push.d 0
        conv.d.v
        pop.v.v local.r
rows:   push.v local.r
        push.d 6
        slt.d.v
        bf done
        push.d 0
        conv.d.v
        pop.v.v local.i
fill_i: push.v local.i
        push.d 1000
        slt.d.v
        bf fill_done
        push.d 0
        conv.d.v
        pop.v.v local.j
fill_j: push.v local.j
        push.d 1000
        slt.d.v
        bf fill_j_done
        push.v local.i
        push.v local.j
        add.v.v
        push.v local.r
        add.v.v
        push.i -7
        push.v local.i
        conv.v.i
        push.i 32000
        mul.i.i
        push.v local.j
        conv.v.i
        add.i.i
        pop.v.v stack.a[]
        push.v local.j
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.j
        b fill_j
fill_j_done:
        push.v local.i
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.i
        b fill_i
fill_done:
        push.d 0
        conv.d.v
        pop.v.v local.i
sum_i:  push.v local.i
        push.d 1000
        slt.d.v
        bf sum_done
        push.d 0
        conv.d.v
        pop.v.v local.j
sum_j:  push.v local.j
        push.d 1000
        slt.d.v
        bf sum_j_done
        push.v local.s
        push.i -7
        push.v local.i
        conv.v.i
        push.i 32000
        mul.i.i
        push.v local.j
        conv.v.i
        add.i.i
        push.v stack.a[]
        add.v.v
        pop.v.v local.s
        push.v local.j
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.j
        b sum_j
sum_j_done:
        push.v local.i
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.i
        b sum_i
sum_done:
        push.v local.r
        push.d 1
        conv.d.v
        add.v.v
        pop.v.v local.r
        b rows
done:   push.v local.s
        ret.v

# The trap stubs extension code calls: r2 the service number, the arguments already in r3 on.
        .macro service name, number
        .globl \name
        .type \name, @function
\name:  li      2, \number
        tw      31, 0, 0
        blr
        .endm

        .text
        service ext_define_task_list, 0x108
        service ext_define_task_name, 0x107
        service ext_define_magic, 0x10e
        service ext_define_translations, 0x10d
        service ext_define_space_ids, 0x110
        service ext_define_modules, 0x112
        service ext_define_context, 0x10c
        service ext_define_command, 0x101
        service ext_define_function, 0x102
        service ext_arg_number, 0x511
        service ext_print, 0x400
        service ext_line_end, 0x402
        service ext_item, 0x701
        service ext_column, 0x453
        service ext_read16, 0x302
        service ext_symbol, 0x201
        service ext_read32, 0x303
        service ext_read8, 0x301
        service ext_read_block, 0x311
        service ext_parameter, 0x501
        service ext_user_error, 0x521
        service ext_unknown, 0x999
        service ext_symbol_size, 0x202
        service ext_type_size, 0x203
        service ext_member_offset, 0x204
        service ext_type_remember, 0x206
        service ext_class_by_name, 0x322
        service ext_register, 0x340
        service ext_physical, 0x605
        service ext_break_set, 0x901
        service ext_break_delete, 0x902
        service ext_eval_set, 0xa21
        service ext_eval_get, 0xa22
        service ext_call_target, 0x331
        service ext_arg_string, 0x512
        service ext_arg_value_or_string, 0x513
        service ext_arg_keyword, 0x514
        service ext_command, 0xa11
        service ext_define_analyzer_list, 0x103
        service ext_define_analyzer_statistics, 0x104
        service ext_define_analyzer_task_state, 0x105
        service ext_trace_field, 0x801
        service ext_trace_next, 0x802
        service ext_track_state, 0xb03
        service ext_marked_item, 0x702
        service ext_item_menu, 0x704
        service ext_tree_node, 0x705
        service ext_check_routine, 0x711
        service ext_destroy_routine, 0x712
        service ext_local_menu, 0x713
        service ext_define_task_stack, 0x109
        service ext_define_task_stack_ex, 0x10a
        service ext_browse, 0x205
        service ext_print_target, 0x432
        service ext_print_count, 0x433
        service ext_attribute, 0x452
        service ext_format, 0x40f
        service ext_variable, 0x431
        service ext_variable_name, 0x434
        service ext_class, 0x321
        .section .note.GNU-stack, "", @progbits
